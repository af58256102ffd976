// The pictures of smallImages, compiled into the program as Qt resources (app/shell/images).
#include "app/shell/small_images.h"

#include <QFile>

namespace tavlo::shell {
namespace {

QString resourcePath(const QString& key) {
  return ":/images/" + key + ".png";
}

}  // namespace

QPixmap smallImage(const QString& key) {
  if (key.isEmpty()) return {};
  return QPixmap(resourcePath(key));
}

bool hasSmallImage(const QString& key) {
  return !key.isEmpty() && QFile::exists(resourcePath(key));
}

}  // namespace tavlo::shell
