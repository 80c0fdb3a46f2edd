#pragma once

class TStatusLabel;

// What assistive technology (a screen reader) sees of the main window: the window as a frame
// named by its title, the status lines as labels named by their current text, and the web
// address as a link that can be opened by its action as by a click.
void InstallWindowAccessibility();

// Tells assistive technology that a status line's text is the one to read out now. A line's
// name is always its current text; only announced texts are spoken.
void AnnounceStatusText(TStatusLabel* line);
