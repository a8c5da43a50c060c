// The directory picker: listing, drawing and the keys of the choice.
#include "platform/editor/picker.h"

#include <algorithm>
#include <ctime>
#include <vector>

#include <sys/stat.h>

#include "platform/console/prompt.h"
#include "platform/console/runtime.h"
#include "platform/editor/scroller.h"
#include "platform/files/errors.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/files/text.h"
#include "platform/files/unicode.h"

namespace dt {
namespace {

// Column widths of the size and date tails in entry_text; the date format "%Y-%m-%d %H:%M" fills
// exactly 16 characters.
constexpr std::size_t kSizeWidth = 10;
constexpr std::size_t kDateWidth = 16;
// The two halves of the hint row; the constructor puts the caller's "F2:" label between them when
// it offers make.
constexpr std::u32string_view kPickKeys = U"Enter:Pick  Esc:Cancel  ";
constexpr std::u32string_view kOtherKeys = U"F4:Other mask  A-Z:Jump";
constexpr Key kNewKey = key::F(2);

// `name` holds the bytes as listed and builds the returned path, while `shown` is decoded for
// drawing, sorting and jumping. `size` stays empty when stat fails, and then entry_text draws
// neither size nor date.
struct Entry {
    std::string name;
    std::u32string shown;
    std::optional<long long> size;
    std::time_t mtime = 0;
};

// Case-folded characters decide first, then the shorter name, then the raw bytes. So "Readme" and
// "readme" still get a fixed order: "R" < "r" puts "Readme" first.
bool name_before(const Entry& a, const Entry& b) {
    const std::size_t n = std::min(a.shown.size(), b.shown.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char32_t x = to_lower(a.shown[i]), y = to_lower(b.shown[i]);
        if (x != y) return x < y;
    }
    if (a.shown.size() != b.shown.size()) return a.shown.size() < b.shown.size();
    return a.name < b.name;
}

// The directory as an absolute path ending in '/'.
std::string absolute_dir(const std::string& base, const std::string& dir) {
    // The slash is added to an empty result as well, so callers may append a name straight on.
    std::string d = compose_path(base, dir);
    if (d.empty() || d.back() != '/') d += '/';
    return d;
}

// Errors of find_files are not caught here; load_first and change_mask catch them as RuntimeError.
// A failed stat still lists the name.
std::vector<Entry> list_entries(const std::string& dir, const std::string& mask) {
    const bool show_hidden = !mask.empty() && mask.front() == '.';
    std::vector<Entry> entries;
    for (std::string& name : find_files(dir + mask)) {
        if (!show_hidden && !name.empty() && name.front() == '.') continue;
        Entry e;
        struct stat st;
        if (::stat((dir + name).c_str(), &st) == 0) {
            e.size = static_cast<long long>(st.st_size);
            e.mtime = st.st_mtime;
        }
        e.shown = decode_text(name);
        e.name = std::move(name);
        entries.push_back(std::move(e));
    }
    std::sort(entries.begin(), entries.end(), name_before);
    return entries;
}

// Pads on the left only; a longer string is kept whole, not cut. "123" at width 10 gets seven
// spaces.
std::u32string right_aligned(std::u32string s, std::size_t width) {
    if (s.size() < width) s.insert(0, width - s.size(), U' ');
    return s;
}

// An empty string when localtime_r fails.
std::u32string date_text(std::time_t t) {
    std::tm tm{};
    if (!localtime_r(&t, &tm)) return {};
    char buf[32];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &tm);
    return decode_text(std::string_view(buf, n));
}

class Picker {
public:
    // Layout follows the window height: an info row from 3 rows, a hint row from 5, the list
    // taking the rest but never less than one row. With h=10: info 0, list rows 1–8, hint 9. With
    // h=4: info 0, list rows 1–3, no hint.
    Picker(Runtime& rt, std::string dir, std::string mask, NewFileOffer offer)
        : rt_(rt), dir_(std::move(dir)), mask_(std::move(mask)), offer_(std::move(offer)) {
        hint_ = std::u32string(kPickKeys);
        if (offer_.make) hint_ += U"F2:" + offer_.label + U"  ";
        hint_ += kOtherKeys;
        // Kept so report can reselect this window and window_alive can tell whether it still
        // exists.
        window_ = rt.window_info().number;
        normal_ = rt.windows().text_attribute();
        high_ = inverse_attr(normal_);
        const int h = rt.windows().text_height();
        width_ = rt.windows().text_width();
        info_row_ = h >= 3 ? 0 : -1;
        hint_row_ = h >= 5 ? h - 1 : -1;
        list_top_ = info_row_ >= 0 ? 1 : 0;
        list_rows_ = std::max(1, h - list_top_ - (hint_row_ >= 0 ? 1 : 0));
    }

    // False when nothing could be listed (the error went to the hook).
    bool load_first() {
        // dir_ becomes absolute before listing, so an error reports the absolute path.
        try {
            dir_ = absolute_dir(current_dir(), dir_);
            entries_ = list_entries(dir_, mask_);
            return true;
        } catch (const RuntimeError& e) {
            report(e.number, dir_);
            return false;
        }
    }

    // Redraws after every key. A page is one row less than the list, so one row of the old page
    // stays in view. Enter on an empty list is ignored, and space is no jump key.
    std::optional<std::string> run() {
        for (;;) {
            draw();
            const Key k = rt_.read_key();
            const Key b = key::base(k);
            const auto n = entries_.size();
            const auto page = static_cast<std::size_t>(std::max(1, list_rows_ - 1));
            if (k == key::kEsc) return std::nullopt;
            if (k == key::kEnter) {
                if (n > 0) return dir_ + entries_[sel_].name;
            } else if (k == key::F(4)) {
                if (!change_mask()) return std::nullopt;
            } else if (k == kNewKey && offer_.make) {
                if (auto made = make_new()) return made;
                if (!window_alive()) return std::nullopt;
            } else if (!Scroller{n, page}.move(b, sel_) && key::is_printable(k) && k != key::kSpace) {
                jump(static_cast<char32_t>(k));
            }
        }
    }

private:
    // Window number 0 is treated as always open.
    bool window_alive() const { return window_ == 0 || rt_.windows().is_open(window_); }
    // Prompts go on the hint row, or on the last list row when there is none.
    int prompt_row() const { return hint_row_ >= 0 ? hint_row_ : list_top_ + list_rows_ - 1; }

    // Asks for a name until the caller makes the file or the user gives up
    // with Esc; a refusal stands on the directory row meanwhile.
    std::optional<std::string> make_new() {
        // The typed name is passed back as the default, so after a refusal the user edits it
        // rather than retyping. A run-time error of make ends the picker with no result.
        std::u32string name;
        for (;;) {
            const auto answer = ask_on_row(rt_, prompt_row(), offer_.question, high_, name);
            if (!answer) return std::nullopt;
            name = *answer;
            NewFile result;
            try {
                result = offer_.make(dir_, name);
            } catch (const RuntimeError& e) {
                report(e.number, e.path.empty() ? dir_ : e.path);
                return std::nullopt;
            }
            if (result.made) return result.made;
            // Without an info row the refusal would be overwritten by the next prompt, so it waits
            // for a key.
            if (info_row_ >= 0) {
                put_text(rt_, info_row_, 0, U" " + result.refusal, high_, width_);
            } else {
                put_text(rt_, prompt_row(), 0, result.refusal + U" (a key)", high_, width_);
                rt_.read_key();
            }
        }
    }

    // The next name after the selection that starts with `c`, going round.
    void jump(char32_t c) {
        // Starts one past the selection, so the same key cycles through the matches. With entries
        // a1, b, a2 and sel 0, 'a' gives 2, then wraps to 0. An empty list runs no steps, so there
        // is no modulo by zero.
        const std::size_t n = entries_.size();
        for (std::size_t step = 1; step <= n; ++step) {
            const std::size_t i = (sel_ + step) % n;
            const std::u32string& s = entries_[i].shown;
            if (!s.empty() && to_lower(s.front()) == to_lower(c)) {
                sel_ = i;
                return;
            }
        }
    }

    // False when the picker cannot go on (its window is gone).
    bool change_mask() {
        const auto answer = ask_on_row(rt_, prompt_row(), U"Mask (now " + decode_text(mask_) + U"): ", high_);
        // Esc or an empty answer keeps the current listing.
        if (!answer || answer->empty()) return true;
        auto [dir_part, mask_part] = split_path(encode_utf8(*answer));
        // A missing part keeps the current directory or mask. A directory part is taken relative
        // to the directory listed, not the process's current one.
        std::string dir = dir_part.empty() ? dir_ : absolute_dir(dir_, dir_part);
        std::string mask = mask_part.empty() ? mask_ : mask_part;
        try {
            entries_ = list_entries(dir, mask);
        } catch (const RuntimeError& e) {
            report(e.number, dir);
            return window_alive();
        }
        // Directory and mask change only after the new listing succeeds; the selection goes back
        // to the top.
        dir_ = std::move(dir);
        mask_ = std::move(mask);
        sel_ = top_ = 0;
        return true;
    }

    // An error thrown by the hook itself is dropped. The window is reselected afterwards, in case
    // the hook selected another.
    void report(int number, const std::string& name) {
        if (const auto& hook = rt_.file_error_hook()) {
            try {
                hook(number, name);
            } catch (const RuntimeError&) {
                // Nothing else to tell: the listing stays as it was.
            }
        }
        if (window_ != 0 && rt_.windows().is_open(window_)) rt_.select_window(window_);
    }

    // Size and date need a width of at least 56, size alone at least 30, and both need a known
    // size. room leaves two blank columns before the tail. At width 80 the tail is 10+2+16=28, so
    // the name is cut or padded to 50.
    std::u32string entry_text(const Entry& e) const {
        const auto width = static_cast<std::size_t>(width_);
        std::u32string tail;
        if (width >= 30 + kSizeWidth + kDateWidth && e.size)
            tail = right_aligned(decode_text(std::to_string(*e.size)), kSizeWidth) + U"  " + date_text(e.mtime);
        else if (width >= 20 + kSizeWidth && e.size)
            tail = right_aligned(decode_text(std::to_string(*e.size)), kSizeWidth);
        std::u32string line = U" " + e.shown;
        const std::size_t room = tail.empty() ? width : width - tail.size() - 2;
        if (line.size() > room) line.resize(room);
        if (!tail.empty()) {
            line.resize(room, U' ');
            line += tail;
        }
        return line;
    }

    void draw() {
        const auto rows = static_cast<std::size_t>(list_rows_);
        // Scrolls just enough to keep the selection visible. With 8 rows, sel 10 and top 0, top
        // becomes 3.
        if (sel_ < top_) top_ = sel_;
        if (sel_ >= top_ + rows) top_ = sel_ - rows + 1;
        if (info_row_ >= 0) {
            const std::u32string count =
                U"  " + decode_text(std::to_string(entries_.size())) + (entries_.size() == 1 ? U" file " : U" files ");
            const auto width = static_cast<std::size_t>(width_);
            // The path gets what the file count leaves, minus the leading space, and is padded so
            // the count stays right-aligned.
            const std::size_t room = width > count.size() + 1 ? width - count.size() - 1 : 0;
            std::u32string where = fit_path(decode_text(dir_ + mask_), room);
            where.resize(room, U' ');
            put_text(rt_, info_row_, 0, U" " + where + count, high_, width_);
        }
        for (int r = 0; r < list_rows_; ++r) {
            const std::size_t i = top_ + static_cast<std::size_t>(r);
            const int row = list_top_ + r;
            if (entries_.empty() && r == 0)
                put_text(rt_, row, 0, U"  No files match " + decode_text(mask_) + U" here", normal_, width_);
            else if (i < entries_.size())
                put_text(rt_, row, 0, entry_text(entries_[i]), i == sel_ ? high_ : normal_, width_);
            else
                put_text(rt_, row, 0, U"", normal_, width_);
        }
        if (hint_row_ >= 0) put_text(rt_, hint_row_, 0, hint_, normal_, width_);
        // The cursor sits on the selected row, or on the first list row when nothing is listed.
        rt_.windows().set_cursor(entries_.empty() ? list_top_ : list_top_ + static_cast<int>(sel_ - top_), 0);
    }

    Runtime& rt_;
    std::string dir_, mask_;
    NewFileOffer offer_;
    std::u32string hint_;
    std::vector<Entry> entries_;
    std::size_t sel_ = 0, top_ = 0;
    int window_ = 0;
    // Placeholders only; the constructor sets both from the window.
    Attr normal_ = 7, high_ = 0x70;
    int width_ = 0, info_row_ = -1, hint_row_ = -1, list_top_ = 0, list_rows_ = 1;
};

}  // namespace

std::optional<std::string> pick_file(Runtime& rt, const std::string& dir, const std::string& mask, PickOptions,
                                     NewFileOffer offer) {
    // An empty mask lists everything, as "*".
    Picker picker(rt, dir, mask.empty() ? std::string("*") : mask, std::move(offer));
    // When the first listing fails, nothing is drawn and there is no result.
    if (!picker.load_first()) return std::nullopt;
    return picker.run();
}

}  // namespace dt
