/*
 * Builds the about box and runs it modally. The memory figures are read once in the constructor
 * and stay as they were at opening, whereas the release line is filled there and again on the
 * version check's finished signal, so a check still running updates the open box. The key, mouse,
 * deactivation and reject handlers all end in done(1), the result that ExecAboutBox tests. The box
 * keeps a reference to the profile and a plain pointer to the check, which may be null, so both
 * have to outlive it.
 */
#include "app/AboutBox.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QUrl>
#include <QVBoxLayout>
#include <fstream>
#include <sstream>

#include "profile/AppProfile.h"
#include "app/StatusText.h"
#include "app/VersionCheck.h"
#include "ui/MessageBox.h"

namespace zv {

namespace {

// A "/proc" line "Name:   1234 kB" in bytes; 0 when missing.
uint64_t procKiB(const std::string& file, const std::string& name) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // rfind from position 0 is a starts-with test, and the colon makes the whole name match.
    // "VmSize:   2048 kB" gives 2048 * 1024 = 2097152; a line without a number gives 0.
    if (line.rfind(name + ":", 0) != 0) continue;
    std::istringstream s(line.substr(name.size() + 1));
    uint64_t kib = 0;
    s >> kib;
    return kib * 1024;
  }
  return 0;
}

QString usedOfTotal(uint64_t used, uint64_t total) {
  return QString::fromStdString(FormatByteSize(used) + " / " + FormatByteSize(total));
}

}  // namespace

SMemoryStatus readMemoryStatus() {
  SMemoryStatus m;
  m.physTotal = procKiB("/proc/meminfo", "MemTotal");
  const uint64_t avail = procKiB("/proc/meminfo", "MemAvailable");
  // The comparison keeps the unsigned difference from wrapping round. With 16 GiB in total and 10
  // GiB available, 6 GiB are used; when the total is missing, the result is 0. MemAvailable
  // includes cache the kernel can reclaim, so such cache does not count as used.
  m.physUsed = m.physTotal > avail ? m.physTotal - avail : 0;
  m.swapTotal = procKiB("/proc/meminfo", "SwapTotal");
  const uint64_t swapFree = procKiB("/proc/meminfo", "SwapFree");
  m.swapUsed = m.swapTotal > swapFree ? m.swapTotal - swapFree : 0;
  // A 64-bit process's user address space: 128 TiB with 4-level page tables.
  m.virtTotal = sizeof(void*) == 8 ? (uint64_t(1) << 47) : (uint64_t(3) << 30);
  // VmSize is the address space the process has mapped, not the memory it occupies, so it is set
  // against virtTotal and can exceed the physical figures.
  m.virtUsed = procKiB("/proc/self/status", "VmSize");
  return m;
}

TAboutBox::TAboutBox(const CAppProfile& profile, TVersionCheck* check, QWidget* parent)
    // A pop-up holds the mouse while it is up: a press anywhere outside it reaches it
    // (and closes it), a press on its licence text still scrolls or selects there.
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_profile(profile),
      m_check(check) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QObject::tr("About Zelvane"));
  auto* frame = new QVBoxLayout(this);
  // The one-pixel margins at the left, top and right keep the child widgets off the border that
  // paintEvent draws, which they would otherwise cover.
  frame->setContentsMargins(1, 1, 1, 8);
  auto* splash = new QLabel(this);
  QPixmap pic(QStringLiteral(":/about/zVSplash"));
  // Without the picture a plain panel of the same size takes its place, so the layout below does
  // not shift.
  if (pic.isNull()) {
    pic = QPixmap(382, 336);
    pic.fill(palette().window().color());
  }
  splash->setPixmap(pic);
  splash->setFixedSize(382, 336);
  frame->addWidget(splash);

  auto* info = new QVBoxLayout;
  info->setContentsMargins(10, 4, 10, 0);
  frame->addLayout(info);
  const int bits = int(sizeof(void*) * 8);
  LblVersion = new QLabel(QStringLiteral("Zelvane %1 (%2bit)").arg(QLatin1String(programVersionText())).arg(bits), this);
  QFont big = font();
  big.setPointSizeF(big.pointSizeF() + 1);
  big.setBold(true);
  LblVersion->setFont(big);
  info->addWidget(LblVersion);
  const SMemoryStatus m = readMemoryStatus();
  LblPhys = new QLabel(QObject::tr("Physical memory: ") + usedOfTotal(m.physUsed, m.physTotal), this);
  LblVirtual = new QLabel(QObject::tr("Address space: ") + usedOfTotal(m.virtUsed, m.virtTotal), this);
  LblPageFile = new QLabel(QObject::tr("Swap: ") + usedOfTotal(m.swapUsed, m.swapTotal), this);
  info->addWidget(LblPhys);
  info->addWidget(LblVirtual);
  info->addWidget(LblPageFile);

  MemoLicense = new QPlainTextEdit(this);
  MemoLicense->setReadOnly(true);
  MemoLicense->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MemoLicense->setFixedHeight(90);
  // The licence text ships beside the program; without it the box still opens.
  QFile lic(QString::fromStdString(profile.appPath) + QStringLiteral("/License.txt"));
  // At most 256 KiB are read; the rest of a longer file is not shown.
  if (lic.open(QIODevice::ReadOnly)) MemoLicense->setPlainText(QString::fromUtf8(lic.read(256 * 1024)));
  info->addWidget(MemoLicense);

  LinkLblLatestVersion = new QLabel(this);
  LinkLblLatestVersion->setTextFormat(Qt::RichText);
  // With this off, QLabel emits linkActivated instead of opening the address itself, and the
  // handler passes it to OpenWebPage.
  LinkLblLatestVersion->setOpenExternalLinks(false);
  connect(LinkLblLatestVersion, &QLabel::linkActivated, this, [](const QString& url) {
    OpenWebPage(url.toStdString());
  });
  info->addWidget(LinkLblLatestVersion);
  updateReleaseLine();
  // The signal is tied to this box as receiver, so Qt drops the connection when the box is
  // destroyed before the check ends.
  if (m_check) connect(m_check, &TVersionCheck::finished, this, &TAboutBox::updateReleaseLine);
}

void TAboutBox::updateReleaseLine() {
  const uint32_t st = m_profile.LatestInfoStatus;
  LinkLblLatestVersion->setVisible(st != lisSwitchedOff);
  QFont f = font();
  f.setBold(st == lisNewer);
  LinkLblLatestVersion->setFont(f);
  // A running check goes before the stored status, so an outcome from an earlier check is not
  // shown as current.
  if (m_check && m_check->running()) {
    LinkLblLatestVersion->setText(QObject::tr("Checking for the latest version..."));
  } else if (st == lisNewer) {
    // Both texts come from the server: shown, never taken as markup.
    const QString url = m_check ? m_check->downloadUrl() : QString();
    // Without a check object the number is put together from the profile, the build padded to two
    // digits: 3, 1 and 4 give "3.1.04".
    const QString ver = m_check ? m_check->latestVersionText()
                                : QStringLiteral("%1.%2.%3")
                                      .arg(m_profile.LatestMajorVersion)
                                      .arg(m_profile.LatestMinorVersion)
                                      .arg(m_profile.LatestBuildVersion, 2, 10, QLatin1Char('0'));
    // Both values go into a single arg call, which replaces the markers in one pass. With two
    // chained calls, a "%20" inside the address could be taken for a marker by the second.
    LinkLblLatestVersion->setText(QObject::tr("<a href=\"%1\">Version %2 is available</a>")
                                      .arg(url.toHtmlEscaped(), ver.toHtmlEscaped()));
  } else {
    LinkLblLatestVersion->setText(QObject::tr("You are using the latest version."));
  }
}

void TAboutBox::paintEvent(QPaintEvent* e) {
  QDialog::paintEvent(e);
  // The thin border of a box without a frame of its own.
  QPainter p(this);
  p.setPen(palette().color(QPalette::Dark));
  // A one-pixel outline reaches one pixel past the rectangle's width and height, so both are cut
  // by one: in a box 384 wide the right edge falls on column 383, the last visible one.
  p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TAboutBox::keyPressEvent(QKeyEvent* e) {
  // Any key closes the box.
  e->accept();
  // QDialog's own key handling is not called, so Escape and Enter take this same path.
  done(1);
}

void TAboutBox::mousePressEvent(QMouseEvent* e) {
  const QPoint p = e->position().toPoint();
  // A hidden widget still has a geometry, so the link's area counts only while it is visible;
  // otherwise a press there would fail to close the box.
  if (rect().contains(p) && (MemoLicense->geometry().contains(p) || (LinkLblLatestVersion->isVisible() &&
                                                                     LinkLblLatestVersion->geometry().contains(p))))
    return;
  e->accept();
  done(1);
}

void TAboutBox::reject() {
  // However it is dismissed, the box ends with result 1.
  done(1);
}

bool TAboutBox::event(QEvent* e) {
  // done hides the box, which can itself deactivate it; the visibility test keeps that from ending
  // the dialog a second time.
  if (e->type() == QEvent::WindowDeactivate && isVisible()) done(1);
  return QDialog::event(e);
}

bool ExecAboutBox(const CAppProfile& profile, TVersionCheck* check, QWidget* parent) {
  TAboutBox box(profile, check, parent);
  return box.exec() == 1;
}

}  // namespace zv
