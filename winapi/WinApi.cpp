/*
 * Current() follows one shared pointer that nested ScopedApi objects swap and restore in reverse
 * order.
 */
#include <zorvik/winapi/WinApi.h>

namespace winapi {
namespace {
Api* bound = nullptr;
}  // namespace

Api& Current() { return bound != nullptr ? *bound : System(); }

ScopedApi::ScopedApi(Api& api) : previous_(bound) { bound = &api; }
ScopedApi::~ScopedApi() { bound = previous_; }

}  // namespace winapi
