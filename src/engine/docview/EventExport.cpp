#include "docview/EventExport.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "document/Paper.h"
#include "docview/ViewGeometry.h"
#include "pixels/channelResample.h"

namespace zv {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------
// PNG workers

CFrameWriterQueue::CFrameWriterQueue(TPngWriter writer, int workers, size_t depth)
    : m_writer(std::move(writer)), m_depth(std::max<size_t>(depth, 1)), m_workers(std::max(workers, 1)) {}

CFrameWriterQueue::~CFrameWriterQueue() {
  {
    std::unique_lock<std::mutex> l(m_mx);
    m_stop = true;
  }
  m_cv.notify_all();
  for (auto& t : m_threads) t.join();
}

void CFrameWriterQueue::push(std::unique_ptr<TMTC> img, std::string path) {
  // The writers start with the first frame: a run that exports none never starts them.
  std::call_once(m_started, [this] {
    for (int i = 0; i < m_workers; ++i) m_threads.emplace_back([this] { work(); });
  });
  std::unique_lock<std::mutex> l(m_mx);
  m_cv.wait(l, [&] { return m_q.size() < m_depth; });
  m_q.emplace_back(std::move(img), std::move(path));
  m_cv.notify_all();
}

void CFrameWriterQueue::drain() {
  std::unique_lock<std::mutex> l(m_mx);
  m_cv.wait(l, [&] { return m_q.empty() && m_busy == 0; });
}

std::string CFrameWriterQueue::takeFailure() {
  std::lock_guard<std::mutex> l(m_mx);
  return std::exchange(m_failure, std::string());
}

void CFrameWriterQueue::work() {
  for (;;) {
    std::unique_lock<std::mutex> l(m_mx);
    m_cv.wait(l, [&] { return m_stop || !m_q.empty(); });
    if (m_q.empty()) return;  // stopping, and nothing is left to write
    auto job = std::move(m_q.front());
    m_q.pop_front();
    ++m_busy;
    m_cv.notify_all();
    l.unlock();
    errno = 0;
    const TStatus st = m_writer ? m_writer(*job.first, job.second) : ST_WRITE_FAILED;
    const int err = errno;  // this worker's own: read before anything can change it
    l.lock();
    if (st != ST_OK && m_failure.empty())
      m_failure = "cannot write " + job.second + ": " + (err ? std::strerror(err) : "the writer failed");
    --m_busy;
    m_cv.notify_all();
  }
}

// ---------------------------------------------------------------------------------

int64_t dueFrames(int64_t p, int64_t n, int32_t lengthSeconds, int32_t fps) {
  if (n <= 0 || p <= 0 || lengthSeconds <= 0 || fps <= 0) return 0;
  // 64-bit: p x length x fps overflows 32 bits for long recordings.
  return (p * lengthSeconds * fps) / n;
}

void placeGifFrame(const TMTC& frame, TMTC& bm) {
  const int32_t bw = bm.width(), bh = bm.height(), fw = frame.width(), fh = frame.height();
  bm.fillAll(0xFF000000u);
  if (fw <= 0 || fh <= 0) return;
  const double fx = std::min(1.0, double(bw) / fw), fy = std::min(1.0, double(bh) / fh);
  auto copy = [&](const TMTC& src, int32_t left, int32_t top) {
    for (int32_t y = 0; y < src.height(); ++y) {
      const int32_t ty = top + y;
      if (ty < 0 || ty >= bh) continue;
      for (int32_t x = 0; x < src.width(); ++x) {
        const int32_t tx = left + x;
        if (tx < 0 || tx >= bw) continue;
        sBGRA p = *src.pixel(x, y);
        p.A = 255;
        *bm.pixel(tx, ty) = p;
      }
    }
  };
  if (fx == 1.0 && fy == 1.0) {
    copy(frame, (bw - fw) / 2, (bh - fh) / 2);
    return;
  }
  TMTC scratch;
  if (fx >= fy) {
    const int32_t sw = std::max<int32_t>(1, int32_t(roundEven64(fw * fy)));
    if (!scratch.Resize(sw, bh)) return;
    FilterSmallenHQ(frame, scratch);
    copy(scratch, int32_t(roundEven64((bw - fw * fy) * 0.5)), 0);
  } else {
    const int32_t sh = std::max<int32_t>(1, int32_t(roundEven64(fh * fx)));
    if (!scratch.Resize(bw, sh)) return;
    FilterSmallenHQ(frame, scratch);
    copy(scratch, 0, int32_t(roundEven64((bh - fh * fx) * 0.5)));
  }
}

CEventFrameExport::CEventFrameExport(TPngWriter writer) : m_queue(std::move(writer)) {}
CEventFrameExport::~CEventFrameExport() = default;

void CEventFrameExport::ReadEventExportSettings(const SEventExportSettings& s, bool locked,
                                                const std::string& eventFile, const std::string& paperName) {
  m_set = s;
  m_active = !locked && (s.gifAnimation || s.serialImages);
  m_eventFile = eventFile;
  // The name comes without its extension: "x.png" of x.png.ze6 is all of it.
  m_paperName = paperName;
  if (m_paperName.empty()) m_paperName = fs::path(eventFile).stem().string();
  FExportIndex = 0;
  m_gif.reset();
  m_pending.reset();
  m_pendingFailure.clear();
  m_lastFrameFailure.clear();
  m_madeFrames.clear();
  m_madeFolder.clear();
  m_madeGif.clear();
  // A size no GIF can have fails the export at once, so the run cannot end as a success
  // without its GIF.
  const bool badSize = s.gifWidth < 1 || s.gifHeight < 1 || s.gifWidth > 65535 || s.gifHeight > 65535;
  m_gifStatus = m_active && s.gifAnimation && badSize ? ST_WRONG_SIZE : ST_OK;
}

std::string CEventFrameExport::exportFolder() const {
  const std::string dir = m_set.path.empty() ? fs::path(m_eventFile).parent_path().string() : m_set.path;
  std::error_code ec;
  return !dir.empty() && fs::is_directory(dir, ec) ? dir : std::string();
}

std::string CEventFrameExport::gifPath() const {
  const std::string dir = exportFolder();
  return dir.empty() ? std::string() : (fs::path(dir) / (m_paperName + ".gif")).string();
}

std::string CEventFrameExport::seriesFolder() const {
  const std::string dir = exportFolder();
  return dir.empty() ? std::string() : (fs::path(dir) / m_paperName).string();
}

std::string CEventFrameExport::gifOutput() const {
  return m_active && m_set.gifAnimation ? gifPath() : std::string();
}

std::string CEventFrameExport::seriesOutput() const {
  return m_active && m_set.serialImages ? seriesFolder() : std::string();
}

bool outputNameTaken(const std::string& path, bool emptyFolderIsFree) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(path, ec);
  if (ec || !fs::exists(st)) return false;
  return !(emptyFolderIsFree && fs::is_directory(st) && fs::is_empty(path, ec) && !ec);
}

std::vector<std::string> CEventFrameExport::takenOutputs() const {
  std::vector<std::string> taken;
  if (const std::string gif = gifOutput(); !gif.empty() && outputNameTaken(gif)) taken.push_back(gif);
  if (const std::string frames = seriesOutput(); !frames.empty() && outputNameTaken(frames, true))
    taken.push_back(frames);
  return taken;
}

bool CEventFrameExport::takeFreeName() {
  const std::string base = m_paperName;
  for (int n = 2; n < 1000; ++n) {
    m_paperName = base + "-" + std::to_string(n);
    if (takenOutputs().empty()) return true;
  }
  m_paperName = base;
  return false;
}

void CEventFrameExport::discardOutputs() {
  m_queue.drain();
  (void)m_queue.takeFailure();
  m_gif.reset();  // an unfinished animation leaves no file
  m_pending.reset();
  std::error_code ec;
  for (const std::string& f : m_madeFrames) fs::remove(f, ec);
  m_madeFrames.clear();
  // Only an empty folder goes: anything else put there meanwhile is not this run's.
  if (!m_madeFolder.empty()) fs::remove(m_madeFolder, ec);
  m_madeFolder.clear();
  if (!m_madeGif.empty()) fs::remove(m_madeGif, ec);
  m_madeGif.clear();
}

void CEventFrameExport::exportEventFrame(TPaper& paper, int64_t p, int64_t n) {
  if (!m_active) return;
  if (FExportIndex >= dueFrames(p, n, m_set.lengthSeconds, m_set.fps)) return;
  writeSeriesImage(paper);
  captureGifFrame(paper);
  ++FExportIndex;
}

void CEventFrameExport::writeSeriesImage(TPaper& paper) {
  if (!m_set.serialImages) return;
  const std::string folder = seriesFolder();
  if (folder.empty()) return;
  const fs::path sub = folder;
  // A frame that cannot be made or written leaves a hole in the series: the export has
  // failed, and the first such frame is what the end of the playback reports.
  auto failed = [&](const std::string& what, const std::string& why) {
    if (m_pendingFailure.empty()) m_pendingFailure = "cannot write " + what + ": " + why;
  };
  std::error_code ec;
  if (m_madeFolder.empty() && !fs::exists(fs::symlink_status(sub, ec)) && fs::create_directories(sub, ec))
    m_madeFolder = sub.string();
  else
    fs::create_directories(sub, ec);
  if (std::error_code isDir; !fs::is_directory(sub, isDir)) {
    failed(sub.string(), ec ? ec.message() : "not a folder");
    return;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%.3d.png", FExportIndex + 1);
  paper.UpdateMergedImage(0, nullptr);
  const TTC* merged = paper.GetMergedImage(0);
  auto img = std::make_unique<TMTC>();
  if (!merged || !img->Resize(merged->width(), merged->height())) {
    failed((sub / name).string(), "the frame could not be made");
    return;
  }
  img->copyPixels(*merged);
  m_madeFrames.push_back((sub / name).string());
  m_queue.push(std::move(img), (sub / name).string());
}

void CEventFrameExport::captureGifFrame(TPaper& paper) {
  if (!m_set.gifAnimation || m_gifStatus != ST_OK) return;
  // The smallest detail that still covers the GIF: the level above the first that fits.
  int level = 4;
  for (int i = 0; i < 4; ++i) {
    const TTC* next = paper.GetMergedImage(i + 1);
    if (next && next->width() <= m_set.gifWidth && next->height() <= m_set.gifHeight) {
      level = i;
      break;
    }
  }
  paper.UpdateMergedImage(level, nullptr);
  const TTC* src = paper.GetMergedImage(level);
  if (!src) {
    m_gifStatus = ST_FAILED;
    return;
  }
  // A frame that cannot be made leaves a hole in the animation: the export has failed.
  TMTC copy;
  auto frame = std::make_unique<TMTC>();
  if (!copy.Resize(src->width(), src->height()) || !frame->Resize(m_set.gifWidth, m_set.gifHeight)) {
    m_gifStatus = ST_OUT_OF_MEMORY;
    return;
  }
  copy.copyPixels(*src);
  if (paper.canvasHidden()) copy.convert32to24(paper.CanvasColor());
  placeGifFrame(copy, *frame);

  if (!m_gif) {
    const std::string path = gifPath();
    if (path.empty()) return;  // no export folder: nothing is written, as for the series
    m_gif = std::make_unique<CGifAnimationWriter>();
    m_gifStatus = m_gif->open(path, m_set.gifWidth, m_set.gifHeight, m_set.loop);
    if (m_gifStatus != ST_OK) return;
  }
  if (m_pending) m_gifStatus = m_gif->addFrame(*m_pending, 100 / std::max(m_set.fps, 1));
  m_pending = std::move(frame);
}

TStatus CEventFrameExport::finishGIFExport() {
  m_queue.drain();
  // What this playback's frames left is reported once: a later end starts clean.
  std::string queued = m_queue.takeFailure();
  m_lastFrameFailure = m_pendingFailure.empty() ? std::move(queued) : std::move(m_pendingFailure);
  m_pendingFailure.clear();
  const TStatus frames = m_lastFrameFailure.empty() ? ST_OK : ST_WRITE_FAILED;
  if (!m_active || !m_set.gifAnimation || !m_gif) return m_gifStatus != ST_OK ? m_gifStatus : frames;
  TStatus st = m_gifStatus;
  if (st == ST_OK && m_pending) st = m_gif->addFrame(*m_pending, 200);
  // The name was free when the playback began; a file that came meanwhile is not this
  // export's to replace.
  if (st == ST_OK && outputNameTaken(gifPath())) {
    st = ST_WRITE_FAILED;
    if (m_lastFrameFailure.empty())
      m_lastFrameFailure = "cannot write " + gifPath() + ": " + std::strerror(EEXIST);
  }
  if (st == ST_OK) st = m_gif->finish();
  if (st == ST_OK) m_madeGif = gifPath();
  m_gif.reset();
  m_pending.reset();
  return st != ST_OK ? st : frames;
}

}  // namespace zv
