// The search hint's two ornaments, small line drawings of 42 × 14: a faint
// lead-in line that runs into a cloud or into a leafy scroll. The embedded
// chart view carries the scroll as well; a page test holds the two alike.
export const ORNAMENTS = {
  xiangyun: '<path d="M1 7.5H13" opacity=".45"/><path d="M13 7.5H20C20 4.2 23.2 2.6 25.6 4.1C26.8 1.6 31 1.2 32.6 3.8C35.4 2.6 38.6 4.6 37.8 7.4C40.6 8 40.8 11.6 38 12.2H24.6C21.6 12.2 20.4 9.6 22.6 8.6C24.4 7.9 25.8 9.6 24.9 10.6"/><path d="M29 7.6C29 6 30.8 5.3 31.8 6.4"/>',
  juancao: '<path d="M1 7H12" opacity=".45"/><path d="M12 7C17 7 19 3.2 23.4 3.2C27.4 3.2 28.6 7.4 26.4 9.2C24.6 10.6 22 9.6 22.4 7.6C22.7 6.2 24.4 6 25 7"/><path d="M26.8 8.4C30 11.6 34.2 11.2 36.4 8.4C38.2 6.2 40.8 6.6 41 8.8"/><path d="M30.6 10.4C31.4 12.4 33.4 12.8 34.6 12"/><path d="M18.6 4.6C17.8 2.6 18.8 1.2 20.6 1.4C20.6 3 19.8 4.2 18.6 4.6Z"/>',
};
