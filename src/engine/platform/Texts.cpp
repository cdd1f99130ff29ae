// The one table of the program's texts that have a Chinese form. The engine, the render
// and the desktop read it; the desktop's translator hands its entries to Qt.
#include "platform/Texts.h"

#include <atomic>
#include <string_view>
#include <unordered_map>

namespace zv {

namespace {

struct SText {
  const char* en;
  const char* zh;
};

// clang-format off
constexpr SText kTexts[] = {
    // layer and set names, questions of the preset files
    {"Layer ", "图层"},
    {"Layer Set ", "图层组"},
    {"copy", "拷贝"},
    {"Save the changed %1?", "要保存已更改的%1吗?"},
    {"brush set", "画笔集"},
    {"nib set", "笔尖集"},
    {"swatches", "色板"},
    {"swatch file", "调色板文件"},
    {"palette", "调色板"},
    {"gradient set", "渐变集"},
    {"tone set", "网点集"},
    // document files
    {"Failed to read the %s (err=%d)", "无法读取%s (err=%d)"},
    {"A bad %s block cannot be read (err=%d)", "无法读取损坏的%s块 (err=%d)"},
    {"Reading the %s failed; it was discarded (err=%d)", "读取%s失败，已舍弃 (err=%d)"},
    {"An error was found while reading the %s (err=%d)", "读取%s时发现错误 (err=%d)"},
    {"event record", "事件记录"},
    {"event record data", "事件记录数据"},
    {"file", "文件"},
    // preset files
    {"Reading the %s failed (err=%d)", "读取%s失败 (err=%d)"},
    {"Saving the %s failed (err=%d)", "保存%s失败 (err=%d)"},
    {"%d of the %s could not be read", "无法读取 %d 个 %s"},
    {"%lld of the %s could not be read", "无法读取 %lld 个 %s"},
    {"The swatch file could not be loaded", "加载调色板文件失败"},
    {"The swatch data's format is not accepted", "不接受的调色板数据格式"},
    {"The CMYK swatches cannot be turned into ordinary colours\rDiscard the CMYK swatches? (%d colours, %d of them CMYK)",
     "无法将 CMYK 调色板转换成常规的颜色\r您确定要放弃 CMYK 调色板吗? (%d色中%d色)"},
    {"** Two colours **", "** 2色固定 **"},
    {"(undefined)", "(未定义)"},
    // brush tools and their effects
    {"Pencil tool", "铅笔工具"},
    {"Watercolour tool", "透明水彩工具"},
    {"Blur tool", "模糊工具"},
    {"Eraser tool", "橡皮擦工具"},
    {"Airbrush tool", "喷枪工具"},
    {"Fingertip tool", "涂抹工具"},
    {"Burn tool", "加深工具"},
    {"Dodge tool", "减淡工具"},
    {"Spread tool", "延展工具"},
    {"Effect", "效果"},
    {"Colour mixing", "混色"},
    {"Influence distance", "影响距离"},
    {"Blur strength", "模糊强度"},
    {"Exposure", "曝光量"},
    {"Change %s", "更改%s"},
    // tone patterns
    {"Circle (screen)", "圆(网)"},
    {"Circle (simple)", "圆(简)"},
    {"Circle (Cos)", "圆(Cos)"},
    {"Line", "线"},
    {"Line (X)", "线(X)"},
    {"Line (Y)", "线(Y)"},
    {"Square", "方形"},
    {"Cross", "十字"},
    {"Block", "方块"},
    {"Diamond", "菱形"},
    // selections and rulers
    {"Selection", "选区"},
    {"Selection ", "选区"},
    {"Lightness", "明度"},
    {"&Copy Selection", "拷贝选区(&C)"},
    {"&Add to Selection", "添加到选区(&A)"},
    {"&Remove from Selection", "从选区减去(&R)"},
    {"Int&ersect with Selection", "与选区交叉(&E)"},
    {"The selection is too complex", "选定内容过于复杂"},
    {"Parallel lines", "平行线"},
    {"Radiant lines", "放射线"},
    {"Concentric circles", "同心圆"},
    {"One-point perspective", "一点透视"},
    {"Two-point perspective", "二点透视"},
    {"Three-point perspective", "三点透视"},
    // document and layer commands
    {"Not enough memory to keep the history", "内存不足，无法保存历史记录信息"},
    {"Undo failed\rAll history will be cleared", "还原失败\r将清理所有所有的历史记录"},
    {"Changing the resolution", "正在更改分辨率"},
    {"Processing %s...", "正在处理%s..."},
    {"Not enough memory to do this", "内存不足，无法执行"},
    {"An exception occurred; this could not be done", "发生异常，无法执行"},
    {"Not enough memory to do this properly", "内存不足，无法正常执行"},
    {"The number of undo steps could not be changed", "无法更改还原次数"},
    {"A problem with the event recording's state was mended", "已修正事件记录状态的问题"},
    {"A problem with the recorded events was found", "检测到录制事件的问题"},
    {"The layers could not be merged: a layer could not be resized", "由于更改图层大小失败，无法合并图层"},
    {"The layers could not be moved", "无法移动图层"},
    {"Wrong layer index", "不正确的图层索引"},
    {"The layer could not be set up", "初始化图层失败"},
    {"The layer could not be added", "无法添加图层"},
    {"Network", "网络"},
    {"Locked", "锁定"},
    {"Not enough memory to do %s", "内存不足，无法执行%s"},
    {"%s could not be done because of an unexpected exception", "由于意外的异常，无法执行%s"},
    {"Rotate", "旋转"},
    {"Crop tool", "裁剪工具"},
    {"Not enough memory to do %s. Go on?", "内存不足，无法执行%s，是否继续?"},
    {"Undo", "还原"},
    {"* Saving the file first is advised *", "* 建议您在执行之前保存文件 *"},
    {"A fault from lack of memory", "由于内存不足而发生故障"},
    {"A serious fault in memory", "内存中有严重故障"},
    // recordings and playback
    {"Start recording", "开始录制"},
    {"End recording", "结束录制"},
    {"New", "新建"},
    {"Open", "打开"},
    {"Canvas size", "画布大小"},
    {"Crop image", "裁剪图像"},
    {"Open stopped", "以停止状态打开"},
    {"Locked event record", "锁定的事件记录"},
    {"Save the changes to %1?", "要保存对%1的更改吗?"},
    {"Show all layers", "显示所有图层"},
    {"Something went wrong while recording events\rThe events after this are not recorded...",
     "录制事件的过程中发生意外\r将停止录制之后的事件..."},
    {"Saving the thumbnail...", "正在保存缩略图..."},
    {"Saving the event record...", "正在保存事件记录数据..."},
    {"Loading the event record...", "正在加载事件记录数据..."},
    {"Playing the event file", "开始回放事件记录文件"},
    {"The playback could not start because of an error", "由于某些错误，无法开始回放事件记录"},
    {"The playback could not start because of a file error", "由于文件错误，无法开始回放事件记录"},
    {"The playback could not start because a packet check failed", "由于数据包检测错误，无法开始回放事件记录"},
    {"The playback could not start because of the file's version", "由于版本错误，无法开始回放事件记录"},
    {"The playback could not start because the recording is locked", "由于锁定错误，无法开始回放事件记录"},
    {"The playback could not start because the file could not be read", "由于文件读取错误，无法开始回放事件记录"},
    {"The playback could not start because the recording is beyond the data limit",
     "由于事件记录超过数据上限，无法开始回放事件记录"},
    {"A packet of the event record is not correct", "事件记录数据包不正确"},
    {"Too few pictures for the playback (38, 40)", "回放所需的图像对象不足 (38, 40)"},
    {"The recording could not be continued\rThe events after this are not recorded...",
     "无法切换到事件记录的补录模式\r将无法录制之后的事件..."},
    // the playback result
    {"Playback result", "回放结果"},
    {"The recording has played to its end.", "回放事件记录完毕"},
    {"The playback was interrupted.", "事件记录回放被中断"},
    {"The playback stopped on an error.", "发生错误，停止回放事件记录"},
    {"Playing time", "回放时间"},
    {"Steps", "步数"},
    {"recording goes on", "可补录"},
    {"recording cannot go on", "不可补录"},
    {"h", "小时"},
    {"min", "分"},
    {"s", "秒"},
    {"%d steps", "%d 步"},
    {"&Close", "关闭(&C)"},
    // the text tools' option view
    {"Click the paper to type a new text, or click a text to change it. The Text window that opens sets the font, size and colour; select characters to change theirs.",
     "单击画布输入新文字，或单击已有文字进行修改。随之打开的文字窗口设置字体、字号和颜色；选中字符可更改其样式。"},
    {"Click the paper and type: the letters become the selection. The Text window that opens sets the font and size.",
     "单击画布并输入：文字将成为选区。随之打开的文字窗口设置字体和字号。"},
};
// clang-format on

const std::unordered_map<std::string_view, const char*>& table() {
  static const auto* t = [] {
    auto* m = new std::unordered_map<std::string_view, const char*>;
    for (const SText& s : kTexts) m->emplace(s.en, s.zh);
    return m;
  }();
  return *t;
}

std::atomic<bool> g_chinese{false};

}  // namespace

const char* chineseTextOf(const char* english) {
  if (!english) return nullptr;
  const auto& t = table();
  const auto it = t.find(english);
  return it == t.end() ? nullptr : it->second;
}

const char* shownText(const char* english) {
  if (!g_chinese.load(std::memory_order_relaxed)) return english;
  const char* zh = chineseTextOf(english);
  return zh ? zh : english;
}

std::u16string shownText16(const char* english) {
  // UTF-8 to UTF-16; the table's texts are all within the basic plane.
  const std::string_view s = shownText(english);
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
    if (i + size_t(n) > s.size()) break;
    char16_t u = n == 1 ? c : n == 2 ? char16_t(c & 0x1F) : char16_t(c & 0x0F);
    for (int k = 1; k < n; ++k) u = char16_t((u << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F));
    out.push_back(u);
    i += size_t(n);
  }
  return out;
}

void setChineseTexts(bool on) {
  g_chinese.store(on, std::memory_order_relaxed);
}

bool chineseTextsShown() {
  return g_chinese.load(std::memory_order_relaxed);
}

}  // namespace zv
