/*
 * Switches the standard streams to binary so raw samples pass through stdin and stdout unaltered,
 * then hands every argument after the program name to RunConvertTool.
 */
#include <iostream>
#include <string>
#include <vector>

#include "platform/standard_streams.h"
#include "zel5-convert/convert_tool.h"

int main(int argc, char** argv) {
  zel5::platform::UseBinaryStandardStreams();
  return zel5::tools::RunConvertTool(std::vector<std::string>(argv + 1, argv + argc), std::cin,
                                     std::cout, std::cerr);
}
