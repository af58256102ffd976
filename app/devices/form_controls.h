// Small makers of the controls that the device windows build, each named with its form name.
#pragma once

#include <QPushButton>
#include <QString>

namespace tavlo::devices {

// A push button that is never a dialog's default: Return belongs to the box that has the focus.
inline QPushButton* pushButton(const QString& caption, const QString& name) {
  auto* button = new QPushButton(caption);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

}  // namespace tavlo::devices
