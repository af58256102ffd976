// Keyword colouring applied to a program text view: the runs of keyword_colouring.h given to a
// CodeView while it is frozen (no repaint, no change report; the colours join the undo step of
// the edit they follow). Without colouring tables, and for a text shown in rows (a line of more
// than CodeView::kLongLine characters), nothing changes.
#pragma once

namespace tavlo::editors {

class CodeView;

// Recolours every keyword and comment of the view's text; the selection stays as it was.
void highlightAll(CodeView& view);
// Recolours the words before and at the caret (the one a typed key has just ended, and the one
// it stands in); the selection stays as it was, and what is typed next is plain.
void highlightAtCaret(CodeView& view);

}  // namespace tavlo::editors
