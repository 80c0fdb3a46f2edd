/*
 * Slices the path by index; one without a slash works too, as -1 + 1 starts the copy at 0.
 */
#include "app/application_title.h"

namespace {

constexpr qsizetype kMaxTitleChars = 255;

}  // namespace

QString ApplicationTitle(const QString& programPath) {
  QString title = programPath.mid(programPath.lastIndexOf(u'/') + 1);
  title.truncate(title.indexOf(u'.') < 0 ? title.size() : title.indexOf(u'.'));
  title.truncate(kMaxTitleChars);
  return title.left(1) + title.mid(1).toLower();
}
