// Keeps the window library non-empty on builds where no window source exists yet.
namespace qv {
int WindowsLibraryAnchor() { return 0; }
}  // namespace qv
