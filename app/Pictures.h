#pragma once

#include <QPixmap>

/// The program's own pictures, drawn in code: the two button pictures and the program icon.
class Pictures
{
public:
    /// 16 x 16: a printer, for the print button.
    static QPixmap printButton();
    /// 20 x 16: an open door with an arrow leading out, for the exit button.
    static QPixmap exitButton();
    /// size x size (32 by default): a customer list with a tick.
    static QPixmap programIcon(int size = 32);
};
