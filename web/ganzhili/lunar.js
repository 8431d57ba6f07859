// The almanac's import path for the lunisolar calendar.
export * from '../shared/lunar.js';
