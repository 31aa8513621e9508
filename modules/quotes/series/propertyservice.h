// Requests of a page owner to the property service that the price series
// send and that the shared records do not name yet.
#pragma once

namespace quotes {
enum PropertyServiceRequest : int {
    PropertyShowPage = 10051, // w: PROPERTY_PAGE*
    PropertyShowPageModal = 10052, // w: PROPERTY_PAGE*
    PropertyRecreateItem = 10056, // w: PROPERTY_PAGE*; l: the PROPERTY* to build again
    PropertyIsShow = 10057, // w: PROPERTY_PAGE*; l: int32_t* set non-zero while the page is shown
};
} // namespace quotes
