// sidtool's commands. Each takes the arguments after its name and throws
// ToolError or UsageError on failure.
#pragma once

#include <string>
#include <vector>

namespace sidtool {

// create INPUT OUT.sid: any image GDAL reads becomes a stored .sid file.
void createFromImage(const std::string& input, const std::string& output);
// create --pattern NAME --size WxH [...] OUT.sid
void createFromPattern(const std::vector<std::string>& args);
// info FILE
void info(const std::string& path);
// extract FILE x y w h mag OUT.png
void extract(const std::vector<std::string>& args);
// view FILE.sid x y w h mag [scale] OUT.sidv
void view(const std::vector<std::string>& args);

}  // namespace sidtool
