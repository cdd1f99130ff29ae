// The item list and the navigator: repainting a 200-row list with previews, scrolling a
// 10,000-item list (one frame per scroll step; full frame rate is 16.7 ms a frame), and
// renewing the navigator's preview after a stroke on a 4096 x 4096 paper.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "ui/ViewControls.h"
#include "ui/zVListView.h"

using namespace zv;

namespace {

class PreviewList : public TzVListView {
 public:
  explicit PreviewList(int n) : count(n) {
    FSupportTypes = 0x3FF;
    SetSupportCommand(LvCmd(lvcSelect));
    SetListType(lvListM);
  }
  int GetItemCount() const override { return count; }
  std::u16string GetItemName(int i) const override { return u"Preset " + std::u16string(1, char16_t(u'A' + i % 26)); }
  void DrawPreviewIcon(TMemoryGraphic& img, const TRect& r, int i, TListViewItemStatus) override {
    img.FillRectangle(r, MakeColor32(uint8_t(i * 7), uint8_t(i * 13), uint8_t(i * 29), 255), BlendReplace, BlendReplace);
    img.FillCircle(TPointSingle{float(r.Left + r.Right) / 2, float(r.Top + r.Bottom) / 2},
                   float(r.Right - r.Left) / 3, 0xFF202020u, BlendLinear, BlendKeep);
  }
  int count;
};

void BM_ListRepaint200Rows(benchmark::State& state) {
  PreviewList list(200);
  list.resize(240, 200 * 32 + 4);  // every row shown
  list.show();
  list.SelectItem(100, true);
  for (auto _ : state) list.DrawItems(true);
}
BENCHMARK(BM_ListRepaint200Rows)->Unit(benchmark::kMillisecond);

void BM_ListScroll10000Items(benchmark::State& state) {
  PreviewList list(10000);
  list.resize(240, 600);
  list.show();
  list.DrawItems(true);
  int pos = 0;
  for (auto _ : state) {
    pos = (pos + 7) % 9000;
    list.SetScrollPos(pos);  // redraws the visible rows
  }
}
BENCHMARK(BM_ListScroll10000Items)->Unit(benchmark::kMillisecond);

void BM_NavigatorAfterStroke(benchmark::State& state) {
  TMTC paper;
  paper.Resize(4096, 4096);
  paper.fillAll(0xFFFFFFFFu);
  QWidget window;
  TPreviewControl nav;
  nav.resize(200, 200);
  nav.SetWindow(&window);
  nav.SetDisplaySize({4096, 4096});
  nav.SetClientSize({1200, 800});
  nav.OnDrawImage = [&](TPreviewControl*, TMTC& out, int w, int h) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        *reinterpret_cast<uint32_t*>(out.pixel(x, y)) = paper.getColor(int(int64_t(x) * 4096 / w), int(int64_t(y) * 4096 / h));
  };
  nav.show();
  int i = 0;
  for (auto _ : state) {
    // A stroke changed a strip of the paper; the owner renews the preview.
    paper.fillBox(100 + (i++ % 3000), 2000, 64, 64, 0xFF000000u);
    nav.UpdatePreview(psModifyImage | psModifyBorder);
  }
}
BENCHMARK(BM_NavigatorAfterStroke)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
