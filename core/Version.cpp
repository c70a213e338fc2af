// Keeps the game library non-empty while subsystems are being filled in.
namespace ridge { const char* Version() { return "0.1"; } }
