// Starting the system information tool that an administrator named, as the about boxes offer it,
// and the machine-wide settings read behind it.
#pragma once

#include <string>
#include <string_view>

namespace tavlo {

// Reads one value of a key as text from the machine-wide settings only, which only an
// administrator writes. True with the value; false with the empty text when the key or the value
// is missing.
bool GetKeyValue(std::string_view keyPath, std::string_view valueName, std::string& value);

// Starts the tool named by the machine-wide value "PATH" of "SOFTWARE\Microsoft\Shared
// Tools\MSINFO", else the file "MSINFO32.EXE" in the folder of the value "MSINFO" of
// "SOFTWARE\Microsoft\Shared Tools Location" when that file exists: directly (no shell), with
// no arguments, through the UI services. When there is none or it does not start, shows
// "System Information Is Unavailable At This Time" (OK only, with the given title). Nothing is
// logged or raised.
void StartSysInfo(std::string_view messageTitle);

}  // namespace tavlo
