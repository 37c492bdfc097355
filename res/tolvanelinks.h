#pragma once

// The program's addresses, handed to the desktop by the main window (feedback,
// donation, release history) and shown by the about window (home page, mail).
namespace TolvaneLinks {
inline constexpr char HomePage[] = "https://tolvane.example.org/";
inline constexpr char SupportMail[] = "support@tolvane.example.org";
inline constexpr char ReleaseHistory[] = "https://tolvane.example.org/releases.html";
inline constexpr char Donation[] = "https://tolvane.example.org/cart.php?action=donate&pid=8";
} // namespace TolvaneLinks
