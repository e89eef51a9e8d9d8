// A header of the consumer's own, of the same name as one of the library's.
#error "the consumer's own winapi/WinApi.h, not the library's"
