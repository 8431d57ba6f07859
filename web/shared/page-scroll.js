// Every page scrolls in the window. A tool page's corner buttons stand on a
// band across its top (chrome.css), which the page's scroll padding keeps
// clear: what scrolls there is hidden under the band.
export function pageScroller(doc) {
  return doc.scrollingElement;
}

// Where the part of the window that shows the page begins, from the top of the viewport.
export function pageTop(doc) {
  return parseFloat(doc.defaultView.getComputedStyle(doc.documentElement).scrollPaddingTop) || 0;
}
