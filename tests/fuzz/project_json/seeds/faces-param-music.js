{"url": ["a", "no-such-face", "b"], "system": [0, 0, 0], "param": [0.6, 1, 2.0, 3.0, 9, 9, 9, 9, 0.8, 0, 1.0, 0.5], "audiourl": "/music/song.mp3"}
