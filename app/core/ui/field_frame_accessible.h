#pragma once

// To assistive technology the frame of a text field (TextField, AuthTextField) is a plain
// container: its line edit holds the keyboard focus, and only the line edit says so. Without
// this, a frame whose focus proxy has the focus reports itself focused too, and a screen reader
// or a test that looks for the focused object finds an unnamed filler before the text field.
// Idempotent; the fields call it when they are built.
void installFieldFrameAccessibility();
