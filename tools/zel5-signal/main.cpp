/*
 * Switches the standard streams to binary so raw samples written to stdout stay unaltered, then
 * passes every argument after the program name to RunSignalTool.
 */
#include <iostream>
#include <string>
#include <vector>

#include "platform/standard_streams.h"
#include "zel5-signal/signal_tool.h"

int main(int argc, char** argv) {
  zel5::platform::UseBinaryStandardStreams();
  return zel5::tools::RunSignalTool(std::vector<std::string>(argv + 1, argv + argc), std::cout,
                                    std::cerr);
}
