// Shows a graphics page on the 80 x 25 text screen: libchafa turns the shapes
// into Unicode block symbols in the 16 PC colours, and the page's texts are
// written over them as ordinary characters, so every label stays legible.
// Optionally the page can also be encoded as a full-resolution sixel image.
#pragma once

#include <memory>
#include <string>

#include "platform/graphics/graphics.h"
#include "platform/terminal/screen.h"

namespace dt {

struct CellPos {
    int row;
    int col;
    friend bool operator==(const CellPos&, const CellPos&) = default;
};

// The cell under the middle of a glyph whose top left corner is at (x, y), on
// a page `page_height` pixels high spread over 25 rows (a cell of the
// 640 x 480 page is 8 x 19.2 pixels). May lie off the screen.
CellPos text_cell(int x, int y, int page_height = Graphics::kHeight);

// The characters a page is drawn in: Unicode block symbols, or, for a
// terminal without UTF-8, the ASCII characters libchafa picks for shapes.
enum class CellSymbols { blocks, ascii };

// Converts pages to cells; keeps libchafa's set-up between pages.
class PageCells {
public:
    explicit PageCells(CellSymbols symbols = CellSymbols::blocks);
    ~PageCells();
    PageCells(const PageCells&) = delete;
    PageCells& operator=(const PageCells&) = delete;

    // Overwrites every cell of `grid` with the page. A page never initialised
    // shows as black cells.
    void render(const Graphics& page, Grid& grid);

private:
    struct Chafa;
    std::unique_ptr<Chafa> chafa_;
};

// One page to cells, without keeping the set-up.
Grid page_cells(const Graphics& page, CellSymbols symbols = CellSymbols::blocks);

// The page as one sixel image, 640 pixels wide and as high as the page (the
// 350 and 200 rows of the smaller modes rounded up to 360 and 216 with the
// background colour), ready to be written to a terminal that announces sixel
// support; the cursor's cell is its top left corner. The image bypasses the
// cells: repaint the text screen in full afterwards. Empty when the page was
// never initialised.
std::string page_sixels(const Graphics& page);

}  // namespace dt
