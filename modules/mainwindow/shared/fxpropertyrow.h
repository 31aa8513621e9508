// The height every settings row's edit control has, whatever its font.
#pragma once

constexpr int fxPropertyRowHeight = 20;
