#include "door/session/options.h"

#include "platform/ascii.h"

namespace session {

Options ReadOptions(const std::vector<std::string>& parameters, SessionSettings& settings) {
  Options options;
  for (const std::string& parameter : parameters) {
    if (parameter.size() < 2) continue;
    switch (platform::UpperCase(parameter[1])) {
      case '?':
        options.showHelp = true;
        return options;
      case 'A':
        settings.allowAnonymous = true;
        break;
      case 'C':
        settings.censorOn = true;
        break;
      case 'D':
        settings.trustDropFileRip = true;
        break;
      case 'G':
        settings.useBuiltInScreens = false;
        break;
      case 'L':
        settings.localMode = true;
        break;
      case 'N':
        settings.normGraphics = true;
        break;
      case 'P':
        options.portPath = parameter.substr(2);
        break;
      default:
        break;
    }
  }
  return options;
}

}  // namespace session
