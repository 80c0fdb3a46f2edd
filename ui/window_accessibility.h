#pragma once

class QString;
class QWidget;
class TStatusLabel;

// What assistive technology (a screen reader) sees of the main window: the window as a frame
// named by its title, the status lines as labels named by their current text, and the web
// address as a link that can be opened by its action as by a click.
void InstallWindowAccessibility();

// Tells assistive technology that a status line's text is the one to read out now. A line's
// name is always its current text; only announced texts are spoken.
void AnnounceStatusText(TStatusLabel* line);

// Lets a widget's value changes (a progress bar's, which Qt reports at every step) reach
// assistive technology at most every `seconds`; its first and last values always do. The
// value itself is read when asked for, so it is never stale, only spoken less often.
void PaceValueAnnouncements(QWidget* widget, int seconds);

// Makes `region` a live region: its accessible name becomes "name: text" (just `name` while
// the text is empty), and the change is reported, so that a screen reader speaks a result or
// an error where it appears, wherever the focus is.
void AnnounceInName(QWidget* region, const QString& name, const QString& text);
