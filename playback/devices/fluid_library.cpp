#include "playback/devices/fluid_library.h"

#include <dlfcn.h>

#include <map>
#include <memory>
#include <mutex>

namespace frettle::playback {
namespace {

std::mutex g_load_mutex;
std::map<std::string, std::unique_ptr<FluidApi>>& Loaded() {
  static std::map<std::string, std::unique_ptr<FluidApi>> loaded;
  return loaded;
}

// FluidSynth's own complaints are collected instead of printed: the caller reports failures
// through the program's messages.
std::mutex g_log_mutex;
std::string g_last_error;

void CollectLog(int, const char* message, void*) {
  std::lock_guard lock(g_log_mutex);
  g_last_error = message ? message : "";
}

void DropLog(int, const char*, void*) {}

}  // namespace

const FluidApi* LoadFluidApi(const std::string& library, std::string* error) {
  std::lock_guard lock(g_load_mutex);
  if (auto it = Loaded().find(library); it != Loaded().end()) return it->second.get();

  // Never closed: its audio threads and its log callbacks into us may outlive any owner.
  void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    if (error) *error = "cannot load the synthesizer library " + library + (why ? std::string(": ") + why : "");
    return nullptr;
  }
  auto api = std::make_unique<FluidApi>();
  std::string missing;
#define FRETTLE_FLUID_RESOLVE(name)                                           \
  api->name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));      \
  if (!api->name) missing += missing.empty() ? #name : ", " #name;
  FRETTLE_FLUID_FUNCTIONS(FRETTLE_FLUID_RESOLVE)
#undef FRETTLE_FLUID_RESOLVE
  if (!missing.empty()) {
    if (error) *error = "the synthesizer library " + library + " lacks " + missing;
    dlclose(handle);  // nothing of it has run
    return nullptr;
  }

  api->fluid_set_log_function(FLUID_PANIC, CollectLog, nullptr);
  api->fluid_set_log_function(FLUID_ERR, CollectLog, nullptr);
  api->fluid_set_log_function(FLUID_WARN, DropLog, nullptr);
  api->fluid_set_log_function(FLUID_INFO, DropLog, nullptr);
  api->fluid_set_log_function(FLUID_DBG, DropLog, nullptr);
  return Loaded().emplace(library, std::move(api)).first->second.get();
}

std::string TakeFluidError() {
  std::lock_guard lock(g_log_mutex);
  std::string e = std::move(g_last_error);
  g_last_error.clear();
  return e;
}

}  // namespace frettle::playback

#if defined(__SANITIZE_THREAD__)
#define FRETTLE_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define FRETTLE_TSAN 1
#endif
#endif
#ifdef FRETTLE_TSAN
// FluidSynth loads SoundFont samples on OpenMP threads. libgomp is not instrumented and hands
// memory between its threads through futexes that ThreadSanitizer cannot see.
extern "C" const char* __tsan_default_suppressions() { return "called_from_lib:libgomp.so.1\n"; }
#endif
