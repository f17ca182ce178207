/* A controller's first step, through the installed configuration library:
 * no window is registered in a fresh runtime folder. */
#include "zel5/host_configuration.h"
#include "zel5/plugin_ids.h"

int main(void) {
  void* window = NULL;
  return Zel5FindPluginWindow(ZEL5_PLUGIN_ID, &window) == ZEL5_CONF_OK && window == NULL ? 0 : 1;
}
