#pragma once

#include <QString>

class QWidget;

// The file-open dialog: remembers the last confirmed full path and opens with it. Any name
// may be confirmed, also that of a file that does not exist yet.
class TOpenDialog {
 public:
  // Shows the dialog modally over owner; true when the user confirmed a file.
  bool Execute(QWidget* owner);

  QString FileName;  // the last confirmed full path, empty until the first one
};
