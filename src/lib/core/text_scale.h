// How much larger than its own sizes the page's text is drawn, from the desktop's text scaling.
#pragma once

namespace tonvela {

// The desktop's text size as the toolkit reports it, in dots per inch (the toolkit's text
// resolution, which already carries the desktop's text-scaling factor), against the 96 of an
// unscaled desktop. An unknown or unusable resolution (0, negative, not a number) gives 1.
// The result stays within 0.5 and 3, the range the desktop's own settings offer.
double text_scale_for_dpi(double dpi);

}  // namespace tonvela
