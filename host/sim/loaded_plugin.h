// The plug-in module loaded as a host loads it, called only through the
// slots of its interfaces.
#pragma once

#include <memory>
#include <string>

#include "platform/dynamic_library.h"
#include "zel5/host_interfaces.h"

namespace zel5::host {

class LoadedPlugin {
 public:
  // Loads the module, calls exportdef and asks the object for its
  // processor; throws std::runtime_error naming path when any step fails.
  static std::unique_ptr<LoadedPlugin> Load(const std::string& path);
  // The filter's slot 0, then the module is unloaded (its detach).
  ~LoadedPlugin();
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  void ProcessBuffer(HostStream& stream) { processor_->ProcessBuffer(&stream); }
  void StreamClosed(HostStream& stream) { filter_->OnStreamClosed(0, &stream); }

 private:
  LoadedPlugin(std::unique_ptr<platform::DynamicLibrary> library, FilterInterface* filter,
               StreamProcessor* processor);

  std::unique_ptr<platform::DynamicLibrary> library_;
  FilterInterface* filter_;  // owned by the module
  StreamProcessor* processor_;
};

}  // namespace zel5::host
