#pragma once

#include <QHash>
#include <QString>

namespace zentaline::platform {

// The Japanese names of the installed font families, keyed by the name Qt lists each
// family under (fontconfig's first name): "IPAGothic" → "IPAゴシック". Families that
// have no Japanese name are not in it. Qt finds a family by either name.
QHash<QString, QString> JapaneseFamilyNames();

}  // namespace zentaline::platform
