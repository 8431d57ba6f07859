// The element a page scrolls in: a tool page scrolls in its body, below the
// corner buttons (chrome.css); any other page in the window itself.
export function pageScroller(doc) {
  const { body } = doc;
  const scrolls = body && doc.defaultView.getComputedStyle(body).overflowY !== 'visible';
  return scrolls ? body : doc.scrollingElement;
}

// Where the window the page scrolls in begins, from the top of the viewport.
export function pageTop(doc) {
  const scroller = pageScroller(doc);
  return scroller === doc.body ? scroller.getBoundingClientRect().top : 0;
}
