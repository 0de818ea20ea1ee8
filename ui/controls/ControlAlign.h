#pragma once
// The forms keep absolute geometry; a few containers stick to an edge of their parent or fill it,
// as the designed forms say. A control's alignment is the dynamic property "Align" (a TAlign);
// its parent lays the aligned children out again whenever its size changes or an aligned child
// is shown, hidden or resized: top ones first, then bottom, left, right, and the client one in
// what is left, each kind in the order the children were created. Only visible children take room.
// DisableAlign/EnableAlign suspend that for a parent (nesting); the last EnableAlign lays out once.
// Main thread only.

class QWidget;

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

void SetAlign(QWidget* Control, TAlign Align);
TAlign GetAlign(const QWidget* Control);
// Suspends the layout of Parent's aligned children (one nesting level).
void DisableAlign(QWidget* Parent);
// Resumes it; when the last suspension ends the children are laid out once.
void EnableAlign(QWidget* Parent);
int AlignDisabledCount(const QWidget* Parent);
// Lays out Parent's aligned children now (nothing while suspended).
void Realign(QWidget* Parent);
