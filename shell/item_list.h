#pragma once

// The three lists the main window shows, in the order of their View menu commands.
enum class ItemList { Sites, OutputFiles, Templates };
