// The pictures of the program editors' toolbar buttons, drawn in code (no image files): one
// small picture per button key ("open", "save", "saveas", "print", "cut", "copy", "paste",
// "undo", "redo", "upload", "build", "download", "run", "stop").
#pragma once

#include <QIcon>
#include <string_view>

namespace tavlo::editors {

// The picture of the button with that key; an empty icon for a key it does not know.
QIcon toolbarIcon(std::string_view key);

}  // namespace tavlo::editors
