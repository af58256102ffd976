// Breadcrumbs of the dataset tree: splitting at "." and reading the keys of the first parts.
#include "library/datasets/breadcrumb.h"

#include <vector>

namespace korrin {
namespace {

// The first parts of the text split at every "."; at most `limit` of them.
std::vector<std::string_view> firstParts(std::string_view text, size_t limit) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (parts.size() < limit) {
    const size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return parts;
}

}  // namespace

std::string leadingKeyText(std::string_view part) {
  size_t end = 0;
  while (end < part.size() && part[end] >= '0' && part[end] <= '9')
    ++end;
  if (end == 0) return {};
  size_t first = 0;
  while (first + 1 < end && part[first] == '0')
    ++first;
  return std::string(part.substr(first, end - first));
}

Breadcrumb parseBreadcrumb(std::string_view text) {
  Breadcrumb crumb;
  const std::vector<std::string_view> parts = firstParts(text, 3);
  const std::string_view first = parts.front();
  if (text.empty()) {
    crumb.kind = Breadcrumb::Kind::Invalid;
  } else if (first.ends_with("path")) {
    // The part between (the folder of paths) is skipped; the dataset is the third part.
    if (parts.size() < 3) {
      crumb.kind = Breadcrumb::Kind::Invalid;
    } else {
      crumb.kind = Breadcrumb::Kind::Path;
      crumb.pathKey = leadingKeyText(first);
      crumb.datasetKey = leadingKeyText(parts[2]);
    }
  } else if (first.ends_with("nodes")) {
    if (parts.size() < 2) {
      crumb.kind = Breadcrumb::Kind::Invalid;
    } else {
      crumb.kind = Breadcrumb::Kind::FreePoints;
      crumb.datasetKey = leadingKeyText(parts[1]);
    }
  }
  return crumb;
}

}  // namespace korrin
