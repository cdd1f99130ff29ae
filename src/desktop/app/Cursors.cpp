/*
 * Keeps one map from cursor number to QCursor, which loadCursors fills from the resource pictures,
 * registerCursor changes and programCursor reads. Pictures from resources and from user files both
 * become cursors in cursorOf, which falls back to the centre when no valid hot spot was found.
 * loadCursors does nothing once the map holds an entry, so it has to run before the first
 * registerCursor. It also needs the application object, since it creates pixmaps.
 */
#include "app/Cursors.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <map>

namespace zv {

namespace {

// The numbers are keys, not positions: 9, 38 and 54 have no row and -12 stands between 8 and 10.
// Keep them unique, because loading keeps the first cursor of a number.
constexpr SCursorEntry kCursors[] = {
    {5, "CR_SELECT"},           {6, "CR_SELECTPLUS"},        {7, "CR_SELECTMINUS"},       {8, "CR_SELECTAND"},
    {-12, "CR_DRAG"},           {10, "CR_COPY"},             {11, "CR_DELETE"},           {12, "CR_PENCIL"},
    {13, "CR_ERASER"},          {14, "CR_BRUSH"},            {15, "CR_AIRBRUSH"},         {16, "CR_BLUR"},
    {17, "CR_FINGERTIP"},       {18, "CR_SPREAD"},           {19, "CR_BURN"},             {20, "CR_DODGE"},
    {21, "CR_BUCKET"},          {22, "CR_MAGICWAND"},        {23, "CR_MAGICWANDPLUS"},    {24, "CR_MAGICWANDMINUS"},
    {25, "CR_MAGICWANDAND"},    {26, "CR_MOVE"},             {27, "CR_TEXT"},             {28, "CR_SPUIT"},
    {29, "CR_SPUITPLUS"},       {30, "CR_SPUITMINUS"},       {31, "CR_GRABBER"},          {32, "CR_ZOOMIN"},
    {33, "CR_ZOOMOUT"},         {34, "CR_DETAIL"},           {35, "CR_DETAILPLUS"},       {36, "CR_DETAILMINUS"},
    {37, "CR_DETAILAND"},       {39, "CR_TRANSFORMRECT"},    {40, "CR_TRANSFORMSCALE0"},  {41, "CR_TRANSFORMSCALE45"},
    {42, "CR_TRANSFORMSCALE90"}, {43, "CR_TRANSFORMSCALE135"}, {44, "CR_TRANSFORMROT0"},  {45, "CR_TRANSFORMROT45"},
    {46, "CR_TRANSFORMROT90"},  {47, "CR_TRANSFORMROT135"},  {48, "CR_TRANSFORMROT180"},  {49, "CR_TRANSFORMROT225"},
    {50, "CR_TRANSFORMROT270"}, {51, "CR_TRANSFORMROT315"},  {52, "CR_TRANSFORMANCHOR"},  {53, "CR_TRANSFORMCTRL"},
    {55, "CR_MOVESELECTAREA"},  {56, "CR_NO"},
};

std::map<int, QCursor>& registry() {
  // Created on the first call, so no cursor exists before the application object unless a caller
  // asks for one that early.
  static std::map<int, QCursor> r;
  return r;
}

// "x,y" within the picture; none for anything else.
std::optional<QPoint> hotSpotOf(const QImage& img) {
  const QStringList xy = img.text(QStringLiteral("HotSpot")).split(QLatin1Char(','));
  // A picture without the entry yields an empty text, which splits into one part and ends here.
  if (xy.size() != 2) return std::nullopt;
  bool okx = false, oky = false;
  const int x = xy[0].trimmed().toInt(&okx), y = xy[1].trimmed().toInt(&oky);
  // The limits are exclusive: a 32 x 32 picture accepts 0 to 31 on either axis.
  if (!okx || !oky || x < 0 || y < 0 || x >= img.width() || y >= img.height()) return std::nullopt;
  return QPoint(x, y);
}

QCursor cursorOf(const QImage& img, std::optional<QPoint> hot) {
  const QPoint h = hot.value_or(QPoint(img.width() / 2, img.height() / 2));
  return QCursor(QPixmap::fromImage(img), h.x(), h.y());
}

// The hot spot of the first image of a .cur file: its directory entry's two 16-bit
// fields after width, height, colour count and a reserved byte.
std::optional<QPoint> curHotSpot(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
  // 22 bytes hold the 6-byte file header and the first 16-byte directory entry.
  const QByteArray h = f.read(6 + 16);
  if (h.size() < 22) return std::nullopt;
  // Low byte first: 0x2C 0x01 reads as 300.
  auto u16 = [&](int at) { return int(uint8_t(h[at])) | int(uint8_t(h[at + 1])) << 8; };
  // The type must be 2, a cursor; in an icon file, type 1, the same two fields hold colour planes
  // and bit depth.
  if (u16(0) != 0 || u16(2) != 2 || u16(4) < 1) return std::nullopt;
  return QPoint(u16(6 + 4), u16(6 + 6));
}

}  // namespace

std::span<const SCursorEntry> cursorTable() {
  return kCursors;
}

void loadCursors() {
  if (!registry().empty()) return;
  for (const SCursorEntry& e : kCursors) {
    const QImage img(QStringLiteral(":/cursors/") + QLatin1String(e.resource));
    // A missing picture leaves the platform's cursor for its number.
    if (!img.isNull()) registry().emplace(e.number, cursorOf(img, hotSpotOf(img)));
  }
}

const QCursor* programCursor(int number) {
  auto it = registry().find(number);
  // The pointer stays valid as more cursors are registered, since map entries do not move;
  // replacing a number changes the cursor it points to.
  return it == registry().end() ? nullptr : &it->second;
}

void registerCursor(int number, const QCursor& c) {
  registry().insert_or_assign(number, c);
}

std::optional<QCursor> loadCursorFile(const QString& path) {
  QImageReader reader(path);
  // Either sign is enough, the detected format or the file's ending; the format is then set by
  // hand so that the reader uses its cursor handling.
  const bool cur = reader.format() == "cur" || path.endsWith(QStringLiteral(".cur"), Qt::CaseInsensitive);
  if (cur) reader.setFormat("cur");
  const QImage img = reader.read();
  if (img.isNull()) return std::nullopt;
  std::optional<QPoint> hot = cur ? curHotSpot(path) : hotSpotOf(img);
  // curHotSpot does not know the picture's size, so its point is checked here: 40,5 on a 32 x 32
  // picture falls back to the centre, 16,16.
  if (hot && (hot->x() >= img.width() || hot->y() >= img.height())) hot.reset();
  return cursorOf(img, hot);
}

}  // namespace zv
