#include "sim/loaded_plugin.h"

#include <stdexcept>
#include <utility>

namespace zel5::host {
namespace {

using ExportDef = FilterInterface* (*)();

// The host object GetProcessor asks: this host always wants a processor.
class WantsProcessor final : public ProcessorRequest {
 public:
  std::int32_t DeclinesProcessor() override { return 0; }
};

// The destructor's flag that tells a module object to free itself as well;
// the module owns its object, so nothing is freed.
constexpr std::uint32_t kDeleteFlag = 1;

}  // namespace

std::unique_ptr<LoadedPlugin> LoadedPlugin::Load(const std::string& path) {
  std::unique_ptr<platform::DynamicLibrary> library = platform::DynamicLibrary::Load(path.c_str());
  if (library == nullptr) {
    throw std::runtime_error("cannot load the plug-in module " + path);
  }
  const auto exportdef = reinterpret_cast<ExportDef>(library->Find("exportdef"));
  if (exportdef == nullptr) {
    throw std::runtime_error("the plug-in module " + path + " has no exportdef");
  }
  FilterInterface* filter = exportdef();
  if (filter == nullptr) {
    throw std::runtime_error("exportdef of " + path + " gave no plug-in object");
  }
  WantsProcessor request;
  StreamProcessor* processor = filter->GetProcessor(&request);
  if (processor == nullptr) {
    throw std::runtime_error("the plug-in of " + path + " gave no stream processor");
  }
  return std::unique_ptr<LoadedPlugin>(new LoadedPlugin(std::move(library), filter, processor));
}

LoadedPlugin::LoadedPlugin(std::unique_ptr<platform::DynamicLibrary> library,
                           FilterInterface* filter, StreamProcessor* processor)
    : library_(std::move(library)), filter_(filter), processor_(processor) {}

LoadedPlugin::~LoadedPlugin() {
  filter_->DestructorSlot(kDeleteFlag);
}

}  // namespace zel5::host
