// Wide paths as the file system takes them: UTF-8, with '\\' read as the separator.
#pragma once

#include <string>

namespace os_detail {

std::string fileSystemPath(const wchar_t* path);

}  // namespace os_detail
