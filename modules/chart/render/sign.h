// Signs and lines the strategy tester puts on a chart. Least form with its
// name tests; "Chart rendering B" creates and draws them.
#pragma once

class CVGraphWidget;
class CVPrimitive;

class CVSign
{
public:
    static bool IsStName(const unsigned short* name);
    static bool IsStDealName(const unsigned short* name);
    static bool IsSignName(const unsigned short* name);
    static bool IsSignDealName(const unsigned short* name);
    static bool IsSt(const CVPrimitive* primitive);
    static bool IsStDeal(const CVPrimitive* primitive);
    static bool IsSign(const CVPrimitive* primitive);

    // 1 for a window the module does not list; otherwise 0, nothing made yet.
    static int CreateSymbol(CVGraphWidget* window, void* array);
    static int CreateIndicator(CVGraphWidget* window, void* array);
    static int Destroy(CVGraphWidget* window, void* array);
};
