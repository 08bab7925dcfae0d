#include "font_names.h"

#include <fontconfig/fontconfig.h>

#include <cstring>

namespace zentaline::platform {

QHash<QString, QString> JapaneseFamilyNames() {
  QHash<QString, QString> names;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, nullptr);
  FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* first = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &first) != FcResultMatch) continue;
    // Each family name has its language at the same index.
    FcChar8* family = nullptr;
    for (int n = 1; FcPatternGetString(fonts->fonts[i], FC_FAMILY, n, &family) == FcResultMatch;
         ++n) {
      FcChar8* lang = nullptr;
      if (FcPatternGetString(fonts->fonts[i], FC_FAMILYLANG, n, &lang) == FcResultMatch &&
          std::strncmp(reinterpret_cast<const char*>(lang), "ja", 2) == 0) {
        names.insert(QString::fromUtf8(reinterpret_cast<const char*>(first)),
                     QString::fromUtf8(reinterpret_cast<const char*>(family)));
        break;
      }
    }
  }
  if (fonts) FcFontSetDestroy(fonts);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
  return names;
}

}  // namespace zentaline::platform
