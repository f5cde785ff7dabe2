#include "toolbox/basic/game_loads.h"

#include "toolbox/basic/loaders.h"
#include "toolbox/basic/page_files.h"

bool LoadsThroughPage(const Dialect& dialect, const LoadedArray& file, uint32_t count) {
  PageLayout layout;
  return dialect.loadsThroughPage && LayOutOnPage(file.width, file.height, count, layout);
}

void LoadPicturesThroughPage(BasicProgram& program, const LoadedArray& file, const std::vector<std::string>& arrays,
                             const std::string& fileVariable, std::vector<std::string>* throughPage) {
  PageLayout layout;
  LayOutOnPage(file.width, file.height, uint32_t(arrays.size()), layout);
  LoadThroughPage(program, file.dosName, layout, arrays, fileVariable);
  if (throughPage) throughPage->push_back(file.dosName);
}
