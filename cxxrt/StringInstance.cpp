// std::string's members, instantiated here rather than taken from the C++
// library's prebuilt copy, so that they are compiled with this program's
// flags (its processor among them), and only those it uses are kept.
#include <string>

template class std::__cxx11::basic_string<char>;
