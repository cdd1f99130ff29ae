/*
 * Adapts the packet interpreter to the interface a document window plays recordings through. One
 * interpreter member holds the loaded packets and the read position, so loading, rewinding,
 * stepping and progress all act on the same state. A file has to be loaded before stepping; each
 * step then draws into the window's paper and tells whether to go on.
 */
#include "docwindow/EventAnalyze.h"

#include <filesystem>

#include "docwindow/DrawWindow.h"
#include "playback/wpePlayer.h"

namespace zv {

namespace {

// The engine's interpreter on the window's paper. Parts it redraws are merged and shown
// by the window's own refresh after the call.
class TPacketEventAnalyze final : public IEventAnalyze {
 public:
  bool LoadFromFile(const std::string& fname, bool& protect, std::string& error) override {
    TEventChecker check;
    protect = false;
    const std::string name = std::filesystem::path(fname).filename().string();
    if (!FIp.packet().LoadFromFile(fname, check, protect)) {
      error = QObject::tr("The legacy recording %1 cannot be played: it is not a complete, well-formed recording.")
                  .arg(QString::fromStdString(name))
                  .toStdString();
      return false;
    }
    // A file that parses can still name something the canvas check refuses. The packets stay
    // loaded then, so the caller must go by the false result.
    const std::string fault = wpeCanvasFault(FIp.packet());
    if (fault.empty()) return true;
    error = QObject::tr("The legacy recording %1 cannot be played: it names %2.")
                .arg(QString::fromStdString(name), QString::fromStdString(fault))
                .toStdString();
    return false;
  }
  void Rewind() override { FIp.packet().EventReset(); }
  bool EventAnalyze(TDrawWindow& window, TStroke& stroke, uint16_t& inst, bool& refresh) override {
    refresh = false;
    TPaper* paper = window.Paper();
    if (!paper) return false;
    // Collects redraw requests during the call; the boxes are dropped, as the caller only needs to
    // know that something changed.
    struct SRedraw : IWpeWindow {
      bool any = false;
      void redraw(const sBox&) override { any = true; }
    } view;
    const bool more = FIp.EventAnalyze(*paper, stroke, view, inst, refresh);
    refresh = refresh || view.any;
    return more;
  }
  bool isStroking() const override { return FIp.packet().isStroking(); }
  int32_t eventNum() const override { return FIp.packet().eventNum(); }
  float Progress() const override { return FIp.packet().Progress(); }
  void cutAtReadPosition() override {
    TMyMemory& m = const_cast<TWpeInterpreter&>(FIp).packet().memory();
    // Moves the written end back to the read position, which cuts off the unplayed rest.
    m.SetWrited(m.position());
  }
  void AddModeProcedure() override { FIp.packet().AddModeProcedure(); }

 private:
  TWpeInterpreter FIp;
};

}  // namespace

std::unique_ptr<IEventAnalyze> makeEventAnalyze() {
  return std::make_unique<TPacketEventAnalyze>();
}

}  // namespace zv
