// A workspace file over arbitrary bytes: the layout read into a profile (taken only when
// whole), then its shortcut element read and completed as the window menu's load does.
#include <QByteArray>
#include <QString>
#include <QXmlStreamReader>
#include <cstddef>
#include <cstdint>

#include "profile/AppProfile.h"
#include "app/ShortCut.h"
#include "toolwindow/Workspace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray xml(reinterpret_cast<const char*>(data), qsizetype(size));
  zv::CAppProfile p;
  QByteArray shortcuts;
  QString error;
  zv::readWorkspaceXml(xml, p, shortcuts, error);
  for (const QByteArray& element : {shortcuts, xml}) {
    QXmlStreamReader r(element);
    if (!r.readNextStartElement()) continue;
    zv::CShortCutMngr m;
    if (m.ReadShortCutNodes(r) == zv::kShortCutReadFailed) continue;
    m.complete();
    m.setType();
    for (int i = 0; i < m.count(); ++i) (void)m.getKeyString(i);
  }
  return 0;
}
