#pragma once

class QCoreApplication;

// Qt's own texts (the file dialog, the fields' context menu) in the user's language, from
// Qt's translations folder. The program's own texts are German whatever the locale: they
// pass through no translation.
void LoadQtTranslation(QCoreApplication& application);
