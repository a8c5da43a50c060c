// The full-screen editor: layout, drawing, keys, block work, help, and the
// application keys that hand the text to the program.
#include "platform/editor/editor.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "platform/console/prompt.h"
#include "platform/console/runtime.h"
#include "platform/editor/scroller.h"
#include "platform/editor/text_buffer.h"
#include "platform/files/errors.h"
#include "platform/files/files.h"
#include "platform/files/note_lock.h"
#include "platform/files/paths.h"
#include "platform/files/text.h"
#include "platform/files/unicode.h"

namespace dt {
namespace {

constexpr int kAppKeys = 8;
constexpr int kBarColumns = 3;
constexpr int kMinTextRows = 3;
// How long a save waits for another session's save of the same note.
constexpr std::chrono::seconds kSavePatience{60};
// Characters decoded at a time where a line is walked, so that a very long
// line is never decoded whole.
constexpr std::size_t kDecodeChunk = 4096;
constexpr std::u32string_view kOtherAppKeys = U"Alt-3..0 = Alt-F3..F10";

// Application keys 1..8: Alt-F3 .. Alt-F10, or, where the terminal keeps the
// Alt-function keys for itself, Alt with the function key's digit (Alt-0 for
// F10), so that a key reads as the label it stands under.
std::optional<int> app_key_number(Key k) {
    if ((k & key::kModifiers) != key::kAlt) return std::nullopt;
    const Key b = key::base(k);
    if (b >= key::F(3) && b <= key::F(10)) return b - key::F(3) + 1;
    if (b >= '3' && b <= '9') return b - '3' + 1;
    if (b == '0') return kAppKeys;
    return std::nullopt;
}

// Short enough that a label of 19 characters keeps a gap to the next key.
std::u32string app_key_name(int number) { return U"A-F" + decode_text(std::to_string(number + 2)); }

std::u32string u32(std::string_view s) { return decode_text(s); }

std::u32string number_text(std::size_t n) { return u32(std::to_string(n)); }

int as_int(std::size_t n) { return n > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(n); }

// The status text in rows of `width`: as it is when it fits, otherwise
// broken at blanks into at most `max_rows` rows. A text of "KEY:Label"
// items is broken between items, so that a label ("End Only") stays whole.
std::vector<std::u32string> wrap_rows(std::u32string_view text, int width, int max_rows, bool allow_items = true) {
    const auto w = static_cast<std::size_t>(std::max(1, width));
    if (text.size() <= w) return {std::u32string(text)};
    const bool items = allow_items && text.find(U':') != std::u32string_view::npos;
    // Whether a row may end at the blank `b`.
    auto breakable = [&](std::size_t b, bool by_items) {
        if (text[b] != U' ') return false;
        if (!by_items) return true;
        std::size_t e = text.find(U' ', b + 1);
        if (e == std::u32string_view::npos) e = text.size();
        return text.substr(b + 1, e - b - 1).find(U':') != std::u32string_view::npos;
    };
    std::vector<std::u32string> rows;
    std::size_t start = 0;
    while (rows.size() < static_cast<std::size_t>(max_rows)) {
        while (start < text.size() && text[start] == U' ') ++start;
        if (start >= text.size()) break;
        if (text.size() - start <= w) {
            rows.emplace_back(text.substr(start));
            break;
        }
        std::size_t b = 0;
        for (bool by_items : {items, false}) {
            for (std::size_t i = start + w; i > start && b == 0; --i)
                if (breakable(i, by_items)) b = i;
            if (b != 0) break;
        }
        if (b == 0) b = start + w;  // one word longer than the row
        std::u32string row(text.substr(start, b - start));
        while (!row.empty() && row.back() == U' ') row.pop_back();
        rows.push_back(std::move(row));
        start = b;
    }
    return rows;
}

bool is_blank(char32_t c) { return c == U' ' || c == U'\t'; }

// The line an answer to "Go to line" names, 1 to `last`: digits with blanks
// around them and perhaps a sign; a number past either end, however many
// its digits, goes to that end.
std::optional<std::size_t> line_number(std::u32string_view answer, std::size_t last) {
    std::size_t i = 0, end = answer.size();
    while (i < end && is_blank(answer[i])) ++i;
    while (end > i && is_blank(answer[end - 1])) --end;
    const bool negative = i < end && answer[i] == U'-';
    if (i < end && (answer[i] == U'-' || answer[i] == U'+')) ++i;
    if (i == end) return std::nullopt;
    std::size_t n = 0;
    for (; i < end; ++i) {
        if (answer[i] < U'0' || answer[i] > U'9') return std::nullopt;
        n = std::min(last, n * 10 + static_cast<std::size_t>(answer[i] - U'0'));
    }
    return negative ? 1 : std::max<std::size_t>(n, 1);
}

// What stands on the disk under a note's name.
struct OnDisk {
    std::optional<FileStamp> stamp;  // none: nothing there (or a link to nothing)
    std::string link;                // where the name leads when it is a symbolic link
};

OnDisk on_disk(const std::string& name) {
    OnDisk d{file_stamp(name), {}};
    d.link = d.stamp ? d.stamp->link : link_target(name);
    return d;
}

}  // namespace

struct EditSession::Impl {
    enum class Marking { none, by_f4, by_shift, fixed };

    struct Layout {
        int width = 0;
        int header_rows = 0, text_top = 0, text_rows = 0, status_top = 0, status_rows = 0, bar_top = 0, bar_rows = 0;
    };

    Impl(Runtime& runtime, const EditRequest& request);

    // --- drawing
    void compute_layout();
    void draw();
    void draw_header();
    void draw_text_row(int row, std::size_t line);
    void draw_status();
    void draw_bar();
    void scroll_to_cursor();
    void center_cursor();
    std::size_t vcol(std::size_t line, std::size_t col) const;
    std::size_t index_at_vcol(std::size_t line, std::size_t v) const;
    int prompt_row() const {
        return layout.status_rows > 0 ? layout.status_top : layout.text_top + layout.text_rows - 1;
    }

    // --- keys
    bool handle(Key k);
    // The keys that do one thing whatever the state; the movement keys,
    // the application keys, the two ending keys and typing are handle's.
    using Action = void (Impl::*)();
    struct KeyAction {
        Key key;
        Action action;
    };
    static const KeyAction kKeyActions[];
    bool move(Key base, bool ctrl);
    void toggle_insert() { rt.settings().insert_mode = !rt.settings().insert_mode; }
    std::size_t tab_width() const {
        return static_cast<std::size_t>(std::clamp(rt.settings().tab_width, kMinTabWidth, kMaxTabWidth));
    }
    void word_right();
    void word_left();
    void type_char(char32_t c);
    void tab();
    void enter();
    void backspace();
    void del();
    void goto_line();
    void search();
    void show_help();
    void run_app_key(int number);
    bool end_and_save();
    bool ask_yes_no(std::u32string_view question);
    std::optional<bool> may_overwrite(const OnDisk& now, const OnDisk& known);
    // The error on the status line, after `before`; a path named in it is
    // shortened to fit the row; `detail` says why in words.
    void report_error(int number, const std::string& name, std::u32string_view before = {},
                      const std::string& detail = {});
    void restore_window();

    // --- block
    std::optional<std::pair<TextPos, TextPos>> block() const;
    void start_shift_mark();
    void end_shift_mark();
    void mark_key();
    void clear_mark() { marking = Marking::none; }
    void copy_block();
    void move_block();
    void delete_block();
    void set_block(TextPos from, TextPos to);
    void edited() { changed = true; }

    Runtime& rt;
    const EditRequest& req;
    TextBuffer buf;
    TextPos cur;
    std::size_t want = 0;  // the screen column that Up and Down aim for
    std::size_t top = 0, left = 0;
    Marking marking = Marking::none;
    TextPos anchor, block_end;
    bool changed = false;
    int status = 0;
    std::u32string note;
    Layout layout;
    int window = 0;
    Attr normal = 7, high = 0x70;
    std::u32string header;
    std::string help_path;
    std::vector<std::u32string> status_lines;
    std::array<std::u32string, kAppKeys> labels;
    // The request's, or chosen because another session edits the note.
    bool read_only = false;
    // This session's mark on the note (note_lock.h).
    EditMark mark;
    // The note on disk as this session last saw it: as read, then after
    // each of its own saves.
    OnDisk seen;
};

const EditSession::Impl::KeyAction EditSession::Impl::kKeyActions[] = {
    {key::F(1), &Impl::show_help},       {key::F(2), &Impl::goto_line},     {key::F(3), &Impl::search},
    {key::F(4), &Impl::mark_key},        {key::F(5), &Impl::copy_block},    {key::F(6), &Impl::move_block},
    {key::F(7), &Impl::delete_block},    {key::kIns, &Impl::toggle_insert}, {key::kEnter, &Impl::enter},
    {key::kBackspace, &Impl::backspace}, {key::kDel, &Impl::del},           {key::kTab, &Impl::tab},
};

EditSession::Impl::Impl(Runtime& runtime, const EditRequest& request)
    : rt(runtime),
      req(request),
      buf(TextBuffer::borrowing(request.text)),
      read_only(request.read_only),
      seen{request.opened, request.opened ? request.opened->link : std::string()} {
    window = rt.window_info().number;
    normal = rt.windows().text_attribute();
    high = inverse_attr(normal);
    header = u32(req.header);
    // One of the program's own files, where the program started, however
    // the user has moved since.
    help_path = rt.program_file(req.help_file);
    for (int i = 0; i < kAppKeys; ++i)
        labels[static_cast<std::size_t>(i)] = u32(rt.app_key_labels()[static_cast<std::size_t>(i)]);
    compute_layout();
    cur = buf.pos_at(static_cast<std::size_t>(std::max(0, request.start_position)));
    want = vcol(cur.line, cur.col);
    center_cursor();
}

void EditSession::Impl::compute_layout() {
    const int height = rt.windows().text_height();
    Layout l;
    l.width = rt.windows().text_width();
    const std::u32string status_text = u32(req.status_line);
    status_lines = wrap_rows(status_text, l.width, 2);
    l.header_rows = 1;
    l.status_rows = std::max<int>(1, static_cast<int>(status_lines.size()));
    l.bar_rows = (kAppKeys + 1 + kBarColumns - 1) / kBarColumns;
    // A small window gives up the key bar first, then the second status
    // row, then the header; the text keeps at least one row.
    auto text_rows = [&] { return height - l.header_rows - l.status_rows - l.bar_rows; };
    if (text_rows() < kMinTextRows) l.bar_rows = 0;
    if (text_rows() < kMinTextRows) l.status_rows = std::min(l.status_rows, 1);
    if (text_rows() < kMinTextRows) l.header_rows = 0;
    if (text_rows() < 1) l.status_rows = 0;
    l.text_top = l.header_rows;
    l.text_rows = std::max(1, text_rows());
    l.status_top = l.text_top + l.text_rows;
    l.bar_top = l.status_top + l.status_rows;
    layout = l;
}

std::size_t EditSession::Impl::vcol(std::size_t line, std::size_t col) const {
    col = std::min(col, buf.line_length(line));
    if (!buf.line_has(line, 0, col, '\t')) return col;
    const std::size_t tab = tab_width();
    std::size_t v = 0;
    for (std::size_t i = 0; i < col; i += kDecodeChunk)
        for (char32_t c : buf.line_part(line, i, std::min(kDecodeChunk, col - i))) v += c == U'\t' ? tab - v % tab : 1;
    return v;
}

std::size_t EditSession::Impl::index_at_vcol(std::size_t line, std::size_t target) const {
    const std::size_t length = buf.line_length(line);
    if (!buf.line_has(line, 0, length, '\t')) return std::min(target, length);
    const std::size_t tab = tab_width();
    std::size_t v = 0;
    for (std::size_t i = 0; i < length;) {
        const std::u32string part = buf.line_part(line, i, kDecodeChunk);
        if (part.empty()) break;  // never spin on a text shorter than said
        for (char32_t c : part) {
            const std::size_t w = c == U'\t' ? tab - v % tab : 1;
            if (target < v + w) return i;
            v += w;
            ++i;
        }
    }
    return length;
}

void EditSession::Impl::scroll_to_cursor() {
    const auto rows = static_cast<std::size_t>(layout.text_rows);
    if (cur.line < top) top = cur.line;
    if (cur.line >= top + rows) top = cur.line - rows + 1;
    const std::size_t v = vcol(cur.line, cur.col);
    const auto width = static_cast<std::size_t>(layout.width);
    if (v < left) left = v;
    if (v >= left + width) left = v - width + 1;
}

void EditSession::Impl::center_cursor() {
    const auto rows = static_cast<std::size_t>(layout.text_rows);
    if (cur.line < top || cur.line >= top + rows) top = cur.line > rows / 2 ? cur.line - rows / 2 : 0;
    scroll_to_cursor();
}

void EditSession::Impl::draw() {
    scroll_to_cursor();
    if (layout.header_rows > 0) draw_header();
    for (int r = 0; r < layout.text_rows; ++r) draw_text_row(layout.text_top + r, top + static_cast<std::size_t>(r));
    draw_status();
    draw_bar();
    rt.windows().set_cursor(layout.text_top + static_cast<int>(cur.line - top),
                            static_cast<int>(vcol(cur.line, cur.col) - left));
}

void EditSession::Impl::draw_header() {
    std::u32string right = read_only ? U"read only  " : U"";
    right += U"Line " + number_text(cur.line + 1) + U"/" + number_text(buf.line_count()) + U"  Col " +
             number_text(cur.col + 1) + (rt.settings().insert_mode ? U"  Ins" : U"  Ovr");
    if (buf.encoding() == TextEncoding::cp437) right += U"  CP437";
    if (changed) right += U"  Changed";
    right += U' ';
    const auto width = static_cast<std::size_t>(layout.width);
    if (right.size() > width) right.erase(0, right.size() - width);
    // The file's name stays whole when the path must be cut: that is the
    // part that tells files apart.
    const std::size_t room = width - right.size();
    std::u32string name = room > 2 ? U" " + fit_path(header, room - 2) : U"";
    name.resize(room, U' ');
    put_text(rt, 0, 0, name + right, high, layout.width);
}

void EditSession::Impl::draw_text_row(int row, std::size_t line) {
    WindowManager& w = rt.windows();
    const auto width = static_cast<std::size_t>(layout.width);
    if (line >= buf.line_count()) {
        put_text(rt, row, 0, U"", normal, layout.width);
        return;
    }
    const std::size_t length = buf.line_length(line);
    // The part of this line inside the block: [from, to), where index
    // `length` stands for the line end.
    std::size_t from = 1, to = 0;
    if (auto b = block(); b && line >= b->first.line && line <= b->second.line) {
        from = line == b->first.line ? b->first.col : 0;
        to = line == b->second.line ? b->second.col : length + 1;
    }
    const std::size_t tab = tab_width();
    std::size_t i = 0, v = 0;
    // Without a tab before the left edge, the first visible character is
    // found at once: a very long line costs no more than a short one.
    if (left > 0) {
        const std::size_t jump = std::min(left, length);
        if (!buf.line_has(line, 0, jump, '\t')) i = v = jump;
    }
    std::size_t col = 0;  // cells drawn
    while (i < length && col < width) {
        // Past the left edge every character takes a cell at least.
        const std::u32string part = buf.line_part(line, i, v >= left ? width - col : kDecodeChunk);
        if (part.empty()) break;
        for (std::size_t j = 0; j < part.size() && col < width; ++j, ++i) {
            const char32_t c = part[j];
            const Attr a = (i >= from && i < to) ? high : normal;
            const std::size_t cw = c == U'\t' ? tab - v % tab : 1;
            for (std::size_t k = 0; k < cw && col < width; ++k, ++v) {
                if (v < left) continue;
                w.put_cell(row, static_cast<int>(col++), {c == U'\t' ? U' ' : cell_char(c), a});
            }
        }
    }
    if (col < width && v >= left && length >= from && length < to && line + 1 < buf.line_count())
        w.put_cell(row, static_cast<int>(col++), {U' ', high});  // the line end is in the block
    for (; col < width; ++col) w.put_cell(row, static_cast<int>(col), {U' ', normal});
}

void EditSession::Impl::draw_status() {
    const std::vector<std::u32string> note_rows =
        note.empty() ? std::vector<std::u32string>{}
                     : wrap_rows(note, layout.width, std::max(1, layout.status_rows), false);
    for (int r = 0; r < layout.status_rows; ++r) {
        const int row = layout.status_top + r;
        if (!note.empty()) {
            const auto i = static_cast<std::size_t>(r);
            put_text(rt, row, 0, i < note_rows.size() ? std::u32string_view(note_rows[i]) : U"",
                     i < note_rows.size() ? high : normal, layout.width);
        } else {
            const auto i = static_cast<std::size_t>(r);
            put_text(rt, row, 0, i < status_lines.size() ? std::u32string_view(status_lines[i]) : U"", normal,
                     layout.width);
        }
    }
}

void EditSession::Impl::draw_bar() {
    if (layout.bar_rows == 0) return;
    const int slot = layout.width / kBarColumns;
    for (int r = 0; r < layout.bar_rows; ++r) put_text(rt, layout.bar_top + r, 0, U"", normal, layout.width);
    for (int i = 0; i <= kAppKeys; ++i) {
        const int row = layout.bar_top + i / kBarColumns, col = (i % kBarColumns) * slot;
        if (i == kAppKeys) {
            put_text(rt, row, col, kOtherAppKeys, normal, slot);
            continue;
        }
        const std::u32string name = app_key_name(i + 1);
        const int name_width = std::min(slot, static_cast<int>(name.size()));
        put_text(rt, row, col, name, high, name_width);
        if (slot > name_width + 1)
            put_text(rt, row, col + name_width + 1, labels[static_cast<std::size_t>(i)], normal, slot - name_width - 1);
    }
}

// --- Block -------------------------------------------------------------------

std::optional<std::pair<TextPos, TextPos>> EditSession::Impl::block() const {
    TextPos a = anchor, b;
    switch (marking) {
    case Marking::none:
        return std::nullopt;
    case Marking::by_f4:
    case Marking::by_shift:
        b = cur;
        break;
    case Marking::fixed:
        b = block_end;
        break;
    }
    if (b < a) std::swap(a, b);
    if (a == b) return std::nullopt;
    return std::pair{a, b};
}

void EditSession::Impl::start_shift_mark() {
    if (marking == Marking::by_shift || marking == Marking::by_f4) return;
    anchor = cur;
    marking = Marking::by_shift;
}

void EditSession::Impl::end_shift_mark() {
    if (marking != Marking::by_shift) return;
    block_end = cur;
    marking = Marking::fixed;
}

void EditSession::Impl::mark_key() {
    if (marking == Marking::by_f4 || marking == Marking::by_shift) {
        block_end = cur;
        marking = anchor == cur ? Marking::none : Marking::fixed;
        return;
    }
    anchor = cur;
    marking = Marking::by_f4;
    note = U"Block begins here: move to its end and press F4";
}

void EditSession::Impl::set_block(TextPos from, TextPos to) {
    anchor = from;
    block_end = to;
    marking = from == to ? Marking::none : Marking::fixed;
}

void EditSession::Impl::copy_block() {
    const auto b = block();
    if (!b) {
        note = U"No block marked: F4 at its start and end, or Shift with the arrows";
        return;
    }
    const std::u32string text = buf.slice(b->first, b->second);
    const TextPos after = buf.insert(cur, text);
    set_block(cur, after);
    edited();
}

void EditSession::Impl::move_block() {
    const auto b = block();
    if (!b) {
        note = U"No block marked: F4 at its start and end, or Shift with the arrows";
        return;
    }
    const std::size_t s = buf.offset_of(b->first), e = buf.offset_of(b->second);
    std::size_t c = buf.offset_of(cur);
    if (c > s && c < e) {
        note = U"The cursor is inside the block: a block cannot move into itself";
        return;
    }
    const std::u32string text = buf.slice(b->first, b->second);
    buf.erase(b->first, b->second);
    if (c >= e) c -= e - s;
    cur = buf.pos_at(c);
    const TextPos after = buf.insert(cur, text);
    set_block(cur, after);
    edited();
}

void EditSession::Impl::delete_block() {
    const auto b = block();
    if (!b) {
        note = U"No block marked: F4 at its start and end, or Shift with the arrows";
        return;
    }
    buf.erase(b->first, b->second);
    cur = b->first;
    clear_mark();
    edited();
}

// --- Keys --------------------------------------------------------------------

bool EditSession::Impl::move(Key base, bool ctrl) {
    const std::size_t last = buf.line_count() - 1;
    const auto page = static_cast<std::size_t>(std::max(1, layout.text_rows - 1));
    switch (base) {
    case key::kLeft:
        if (ctrl) {
            word_left();
        } else if (cur.col > 0) {
            --cur.col;
        } else if (cur.line > 0) {
            cur = {cur.line - 1, buf.line_length(cur.line - 1)};
        }
        return false;
    case key::kRight:
        if (ctrl) {
            word_right();
        } else {
            cur = buf.next(cur);
        }
        return false;
    case key::kUp:
        if (cur.line > 0) --cur.line;
        return true;
    case key::kDown:
        if (cur.line < last) ++cur.line;
        return true;
    case key::kPgUp:
        cur.line = cur.line > page ? cur.line - page : 0;
        top = top > page ? top - page : 0;
        return true;
    case key::kPgDn:
        cur.line = std::min(last, cur.line + page);
        top = std::min(top + page, buf.line_count() > page + 1 ? buf.line_count() - page - 1 : 0);
        return true;
    case key::kHome:
        cur = ctrl ? TextPos{0, 0} : TextPos{cur.line, 0};
        return false;
    case key::kEnd:
        cur = ctrl ? buf.end() : TextPos{cur.line, buf.line_length(cur.line)};
        return false;
    default:
        return false;
    }
}

void EditSession::Impl::word_right() {
    const std::size_t length = buf.line_length(cur.line);
    if (cur.col >= length) {
        cur = buf.next(cur);
        return;
    }
    std::size_t i = cur.col;
    bool blanks = false;  // past the word, in the blanks after it
    while (i < length) {
        const std::u32string part = buf.line_part(cur.line, i, kDecodeChunk);
        if (part.empty()) break;
        std::size_t j = 0;
        for (; j < part.size(); ++j) {
            if (!blanks && is_blank(part[j])) blanks = true;
            if (blanks && !is_blank(part[j])) break;
        }
        i += j;
        if (j < part.size()) break;
    }
    cur.col = i;
}

void EditSession::Impl::word_left() {
    if (cur.col == 0) {
        if (cur.line > 0) cur = {cur.line - 1, buf.line_length(cur.line - 1)};
        return;
    }
    std::size_t i = cur.col;
    bool word = false;  // past the blanks, in the word before them
    while (i > 0) {
        const std::size_t start = i > kDecodeChunk ? i - kDecodeChunk : 0;
        const std::u32string part = buf.line_part(cur.line, start, i - start);
        if (part.empty()) break;
        std::size_t j = part.size();
        for (; j > 0; --j) {
            if (!word && !is_blank(part[j - 1])) word = true;
            if (word && is_blank(part[j - 1])) break;
        }
        i = start + j;
        if (j > 0) break;
    }
    cur.col = i;
}

void EditSession::Impl::type_char(char32_t c) {
    if (!buf.can_hold(c)) {
        note = U"Refused: this file is in code page 437, which has no such character";
        return;
    }
    clear_mark();
    if (rt.settings().insert_mode) {
        cur = buf.insert(cur, std::u32string_view(&c, 1));
    } else {
        buf.overwrite(cur, c);
        ++cur.col;
    }
    edited();
}

void EditSession::Impl::tab() {
    const std::size_t blanks = tab_width() - vcol(cur.line, cur.col) % tab_width();
    for (std::size_t i = 0; i < blanks; ++i) type_char(U' ');
}

void EditSession::Impl::enter() {
    clear_mark();
    cur = buf.insert(cur, U"\n");
    edited();
}

void EditSession::Impl::backspace() {
    if (cur == TextPos{0, 0}) return;
    clear_mark();
    const TextPos before =
        cur.col > 0 ? TextPos{cur.line, cur.col - 1} : TextPos{cur.line - 1, buf.line_length(cur.line - 1)};
    buf.erase(before, cur);
    cur = before;
    edited();
}

void EditSession::Impl::del() {
    if (cur == buf.end()) return;
    clear_mark();
    buf.erase(cur, buf.next(cur));
    edited();
}

void EditSession::Impl::goto_line() {
    const std::u32string question = U"Go to line (1-" + number_text(buf.line_count()) + U"): ";
    const auto answer = ask_on_row(rt, prompt_row(), question, high);
    if (!answer) return;
    const auto line = line_number(*answer, buf.line_count());
    if (!line) {
        if (!answer->empty()) note = U"Not a line number: " + *answer;
        return;
    }
    cur = {*line - 1, 0};
    center_cursor();
}

void EditSession::Impl::search() {
    const std::u32string last = u32(rt.settings().last_search);
    std::u32string question = U"Search for: ";
    if (!last.empty()) {
        std::u32string shown = last.size() > 20 ? last.substr(0, 19) + U"\u2026" : last;
        question = U"Search for (Enter: " + shown + U"): ";
    }
    const auto answer = ask_on_row(rt, prompt_row(), question, high, {}, {key::F(3)});
    if (!answer) return;
    const std::u32string needle = answer->empty() ? last : *answer;
    if (needle.empty()) {
        note = U"Nothing to search for";
        return;
    }
    rt.settings().last_search = encode_utf8(needle);
    const auto match = buf.find(needle, buf.next(cur), true);
    if (!match) {
        note = U"Not found: " + needle;
        return;
    }
    cur = match->at;
    if (match->wrapped) note = U"Found after going round from the start of the text";
    center_cursor();
}

void EditSession::Impl::report_error(int number, const std::string& name, std::u32string_view before,
                                     const std::string& detail) {
    note = before;
    note += U"Error " + number_text(static_cast<std::size_t>(number));
    if (!name.empty()) {
        note += U" with ";
        const auto width = static_cast<std::size_t>(layout.width);
        note += fit_path(u32(name), width > note.size() ? width - note.size() : 0);
    }
    if (!detail.empty()) note += U": " + u32(detail);  // on the next row when the first is full
    if (const auto& hook = rt.file_error_hook()) {
        try {
            hook(number, name);
        } catch (const RuntimeError&) {
            // The note on the status line still tells what happened.
        }
    }
}

void EditSession::Impl::restore_window() {
    if (window != 0 && rt.windows().is_open(window)) rt.select_window(window);
}

void EditSession::Impl::show_help() {
    std::string bytes;
    try {
        bytes = read_file_text(help_path);
    } catch (const RuntimeError& e) {
        report_error(e.number, req.help_file);
        restore_window();
        const std::u32string_view before = U"No help: the help file ", after = U" cannot be read";
        const auto width = static_cast<std::size_t>(layout.width);
        const std::size_t room = width > before.size() + after.size() ? width - before.size() - after.size() : 0;
        note = std::u32string(before) + fit_path(u32(req.help_file), room) + std::u32string(after);
        return;
    }
    const TextBuffer help(bytes);
    const int height = rt.windows().text_height(), width = layout.width;
    const auto rows = static_cast<std::size_t>(std::max(1, height - 1));
    const std::size_t last_top = help.line_count() > rows ? help.line_count() - rows : 0;
    const std::size_t tab = tab_width();
    std::size_t help_top = 0, help_left = 0;
    const std::u32string keys = U"Arrows PgUp PgDn Home End   Esc:Back to the text ";
    // The keys come first: the title takes what room they leave.
    const std::u32string_view help_word = U" Help: ";
    const auto w = static_cast<std::size_t>(width);
    const std::size_t room = w > keys.size() + help_word.size() + 2 ? w - keys.size() - help_word.size() - 2 : 0;
    std::u32string title = room > 0 ? std::u32string(help_word) + fit_path(u32(req.help_file), room) : U"";
    title.resize(w > keys.size() ? w - keys.size() : 0, U' ');
    for (;;) {
        put_text(rt, 0, 0, title + keys, high, width);
        for (std::size_t r = 0; r + 1 < static_cast<std::size_t>(height); ++r) {
            const std::size_t line = help_top + r;
            std::u32string shown;
            if (line < help.line_count()) {
                for (char32_t c : help.line(line)) {
                    if (c == U'\t')
                        shown.append(tab - shown.size() % tab, U' ');
                    else
                        shown += c;
                }
            }
            put_text(rt, static_cast<int>(r) + 1, 0,
                     help_left < shown.size() ? std::u32string_view(shown).substr(help_left) : U"", normal, width);
        }
        rt.windows().set_cursor(0, 0);
        const Key k = rt.read_key();
        const Key b = key::base(k);
        if (k == key::kEsc || k == key::F(1)) return;
        if (Scroller{last_top + 1, std::max<std::size_t>(1, rows - 1)}.move(b, help_top)) continue;
        if (b == key::kLeft && help_left > 0) --help_left;
        if (b == key::kRight) ++help_left;
    }
}

void EditSession::Impl::run_app_key(int number) {
    const auto& hook = rt.edit_hook();
    if (!hook) {
        note = U"That application key is not in use";
        return;
    }
    const std::u32string text = buf.joined();
    const int cursor = as_int(buf.offset_of(cur));
    int block_start = 0, block_length = 0;
    if (auto b = block()) {
        const std::size_t s = buf.offset_of(b->first);
        block_start = as_int(s);
        block_length = as_int(buf.offset_of(b->second) - s);
    }
    // The utility works in windows of its own, may run a shell and may
    // fail; whatever it does, the editor goes on with its text.
    try {
        hook(number, text, cursor, block_start, block_length, 0, buf.encoding() == TextEncoding::cp437);
    } catch (const RuntimeError& e) {
        // The utility's own file, never the edited one.
        report_error(e.number, e.path);
    }
    restore_window();
    // What the facility had to say while the utility ran (a shell that
    // could not start).
    if (std::u32string told = rt.take_notice(static_cast<std::size_t>(layout.width)); !told.empty())
        note = std::move(told);
}

bool EditSession::Impl::ask_yes_no(std::u32string_view question) {
    put_text(rt, prompt_row(), 0, question, high, layout.width);
    rt.windows().set_cursor(prompt_row(), std::min(static_cast<int>(question.size()), layout.width - 1));
    const Key k = rt.read_key();
    return k == 'y' || k == 'Y';
}

// Whether the note on disk (`now`), no longer the one this session knew
// (`known`), may be overwritten: asked, or refused with the reason in the
// note (none). A name that became a symbolic link is named so, with the
// file it leads to; root never writes through such a link into a file of
// another owner than the note's.
std::optional<bool> EditSession::Impl::may_overwrite(const OnDisk& now, const OnDisk& known) {
    const bool became_link = !now.link.empty() && now.link != known.link;
    if (!became_link) return ask_yes_no(U"changed by another program: overwrite? Y/N");
    const std::u32string head = u32(split_path(req.save_name).second);
    if (geteuid() == 0 && (!now.stamp || !req.opened || now.stamp->owner != req.opened->owner)) {
        note = U"Not saved: " + head + U" is now a link to " + u32(now.link) +
               (now.stamp ? U", another user's file" : U", a file that is not there");
        return std::nullopt;
    }
    const std::u32string before = head + U" is now a link to ", after = U": write there? Y/N";
    const auto room =
        static_cast<std::size_t>(std::max(8, layout.width - static_cast<int>(before.size() + after.size())));
    return ask_yes_no(before + fit_path(u32(now.link), room) + after);
}

// F10: true when the editing ends, the text saved; false when it goes on,
// with the reason on the status line. The check of the note on disk and
// the save run under the note's save lock, so that two sessions' saves
// never interleave: the later one finds the earlier one's text and asks.
// No question is asked with the lock held.
bool EditSession::Impl::end_and_save() {
    if (read_only) {
        note = req.read_only ? U"not saved: protected" : U"not saved: opened read only while another session edits it";
        return false;
    }
    if (!req.save) return true;
    SaveOptions options;
    options.rescue_dir = rt.program_names().notes_dir;
    SaveResult result;
    OnDisk accepted = seen;  // the version on disk that the user has agreed to overwrite
    for (;;) {
        SaveLock lock;
        const LockState got = lock.take(req.save_name, kSavePatience, [&] {
            note = U"Waiting while another session saves this file";
            draw();
            rt.refresh();
        });
        if (got == LockState::busy) {
            note = U"Not saved: another session has been saving this file for a minute (F10 tries again)";
            return false;
        }
        if (req.opened) {
            // A file that is gone has nothing to lose: it is simply written
            // again (but a link to nothing is a link).
            const OnDisk now = on_disk(req.save_name);
            const bool became_link = !now.link.empty() && now.link != accepted.link;
            if (became_link || (now.stamp && now.stamp != accepted.stamp)) {
                lock.release();
                const auto yes = may_overwrite(now, accepted);
                if (!yes) return false;
                if (!*yes) {
                    note = U"Not saved: the file on disk is as the other program left it";
                    return false;
                }
                accepted = now;
                continue;  // looked at again under the lock
            }
        }
        if (!options.part_links && save_parts_links(req.save_name)) {
            lock.release();
            if (!ask_yes_no(U"Its other names (hard links) cannot be written: save this name alone? Y/N")) {
                note = U"Not saved: the file and its other names are as they were";
                return false;
            }
            options.part_links = true;
            continue;
        }
        try {
            const std::vector<std::string_view> text =
                changed ? buf.pieces() : std::vector<std::string_view>{std::string_view(req.text)};
            result = req.save(text, as_int(buf.offset_of(cur)), options);
        } catch (const RuntimeError& e) {
            // Whatever the failed save left on disk is this session's own
            // doing: the next F10 does not take it for another program's.
            seen = on_disk(req.save_name);
            mark.follow(req.save_name);
            report_error(e.number, e.path.empty() ? req.save_name : e.path,
                         U"Not saved (F10 tries again, Esc leaves): ", e.detail);
            restore_window();
            return false;
        }
        seen = on_disk(req.save_name);
        break;
    }
    if (result.method != SaveMethod::replaced || !result.rescue.empty()) {
        // Said before the editor goes: the file kept its identity, or its
        // names parted, which the user may want to know.
        switch (result.method) {
        case SaveMethod::in_place_owner:
            note = U"Saved in place (to keep the file's owner)";
            break;
        case SaveMethod::in_place_linked:
            note = U"Saved in place (the file has other names: hard links)";
            break;
        case SaveMethod::in_place_attributes:
            note = U"Saved in place (to keep the file's ACL and extended attributes)";
            break;
        case SaveMethod::links_parted:
            note = U"Saved under this name alone: its other names (hard links) keep the old text";
            break;
        case SaveMethod::in_place:
        case SaveMethod::replaced:
            note = U"Saved in place (the directory takes no new file)";
            break;
        }
        if (!result.rescue.empty())
            note += U"; no helper process could start, so the whole text went first to " + u32(result.rescue);
        note += U". Press a key";
        draw();
        rt.read_key();
    }
    return true;
}

bool EditSession::Impl::handle(Key k) {
    note.clear();
    const Key base = key::base(k);
    const bool shift = (k & key::kShift) != 0, ctrl = (k & key::kCtrl) != 0;
    const bool alt = (k & key::kAlt) != 0;
    bool vertical = false;

    const bool movement =
        !alt && (base == key::kLeft || base == key::kRight || base == key::kUp || base == key::kDown ||
                 base == key::kHome || base == key::kEnd || base == key::kPgUp || base == key::kPgDn);
    if (movement) {
        if (shift)
            start_shift_mark();
        else
            end_shift_mark();
        vertical = move(base, ctrl);
        if (vertical) cur.col = index_at_vcol(cur.line, want);
    } else if (auto n = app_key_number(k)) {
        end_shift_mark();
        run_app_key(*n);
    } else {
        end_shift_mark();
        if (k == key::kEsc) {
            status = 1;
            return false;
        }
        if (k == key::F(10)) {
            if (end_and_save()) {
                status = 0;
                return false;
            }
        } else if (auto* a = std::find_if(std::begin(kKeyActions), std::end(kKeyActions),
                                          [k](const KeyAction& ka) { return ka.key == k; });
                   a != std::end(kKeyActions)) {
            (this->*a->action)();
        } else if (key::is_printable(k)) {
            type_char(static_cast<char32_t>(k));
        }
    }
    if (!vertical) want = vcol(cur.line, cur.col);
    draw();
    return true;
}

// --- Session -----------------------------------------------------------------

EditSession::EditSession(Runtime& rt, const EditRequest& request) : impl_(std::make_unique<Impl>(rt, request)) {}
EditSession::~EditSession() = default;

void EditSession::draw() { impl_->draw(); }
bool EditSession::handle(Key k) { return impl_->handle(k); }
bool EditSession::changed() const { return impl_->changed; }
std::string EditSession::bytes() const { return impl_->buf.bytes(); }
std::vector<std::string_view> EditSession::pieces() const { return impl_->buf.pieces(); }
std::string EditSession::check_text() const { return impl_->buf.check(); }

EditResult EditSession::result() const {
    EditResult r;
    r.status = impl_->status;
    r.changed = impl_->changed;
    r.position = as_int(impl_->buf.offset_of(impl_->cur));
    r.text = (r.status == 0 && impl_->changed) ? impl_->buf.bytes() : impl_->req.text;
    return r;
}

namespace {

enum class OtherSession { read_only, edit, leave };

// Another session edits the note: said before the editor opens, with the
// choice of reading it, editing it all the same, or leaving it.
OtherSession ask_about_other_session(Runtime& rt, const EditRequest& request) {
    const int width = rt.windows().text_width();
    const Attr normal = rt.windows().text_attribute(), high = inverse_attr(normal);
    const std::u32string name = u32(request.header.empty() ? request.save_name : request.header);
    const std::u32string lines[] = {
        U"",
        U" " + fit_path(name, static_cast<std::size_t>(std::max(1, width - 2))),
        U" is open for editing in another session.",
        U"",
        U" R    Open it read only",
        U" E    Edit it all the same: a save that meets the other's asks first",
        U" Esc  Leave it",
    };
    rt.clear_window();
    int row = 0;
    for (const std::u32string& line : lines) {
        if (row >= rt.windows().text_height()) break;
        put_text(rt, row, 0, line, row == 1 ? high : normal, width);
        ++row;
    }
    rt.windows().set_cursor(std::min(row, rt.windows().text_height()) - 1, 0);
    for (;;) {
        const Key k = rt.read_key();
        if (k == 'r' || k == 'R') return OtherSession::read_only;
        if (k == 'e' || k == 'E') return OtherSession::edit;
        if (k == key::kEsc) return OtherSession::leave;
    }
}

}  // namespace

EditResult edit_text(Runtime& rt, const EditRequest& request) {
    // One editor of a note at a time: another session's mark is told of
    // before anything else.
    EditMark mark;
    bool read_only = request.read_only;
    std::u32string first_note;
    if (!read_only && request.save && !request.save_name.empty()) {
        switch (mark.take(request.save_name)) {
        case LockState::taken:
            break;
        case LockState::busy:
            switch (ask_about_other_session(rt, request)) {
            case OtherSession::read_only:
                read_only = true;
                break;
            case OtherSession::edit:
                mark.share();
                break;
            case OtherSession::leave:
                return EditResult{.text = request.text, .position = request.start_position, .status = 1};
            }
            break;
        case LockState::absent:
            break;
        case LockState::unsupported:
            first_note = U"No lock: the file system keeps none, so other sessions will not know of this one";
            break;
        }
    }
    std::optional<EditSession> made;
    try {
        made.emplace(rt, request);
    } catch (const std::bad_alloc&) {
        // Refused before anything is shown: no part of a text as if whole.
        raise_dos_error(ENOMEM, request.save_name);
    }
    EditSession& session = *made;
    session.impl_->read_only = read_only;
    session.impl_->mark = std::move(mark);
    session.impl_->note = first_note;
    try {
        session.draw();
        while (session.handle(rt.read_key())) {
        }
    } catch (Terminated& t) {
        if (session.changed())
            t.saved_as = write_rescue(request.save_name, session.pieces(), rt.program_names().notes_dir);
        throw;
    }
    return session.result();
}

}  // namespace dt
