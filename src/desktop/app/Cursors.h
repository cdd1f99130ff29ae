// The program's cursors by number: drawn PNG pictures in the resource file, each with
// its hot spot in a "HotSpot" text entry. The document and tool windows ask for a cursor
// by its number; a number without a picture leaves the platform's cursor.
#pragma once
#include <QCursor>
#include <QString>
#include <optional>
#include <span>

namespace zv {

struct SCursorEntry {
  int number;
  const char* resource;  // the picture's name
};
std::span<const SCursorEntry> cursorTable();

// Loads every cursor of the table (once; later calls do nothing).
void loadCursors();
// The cursor registered under a number; null when none is.
const QCursor* programCursor(int number);

// Registers (or replaces) the cursor of a number: the user's cursor file takes 38.
void registerCursor(int number, const QCursor& c);

// A cursor from a file: a PNG with a "HotSpot" entry (else the centre), or a Windows
// cursor file (.cur) read by Qt's reader with the hot spot from its directory entry.
// None when the file holds no picture.
std::optional<QCursor> loadCursorFile(const QString& path);

}  // namespace zv
